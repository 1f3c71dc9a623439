#pragma once
// The plate model: a camera's mapping between pixels (col, row) and standard (gnomonic
// tangent-plane) coordinates about its calibration centre, held in a CALrecord.
//
//   forward   x = col - colcen, y = rowcen - row
//             Xstd = sum Xcoef[k] term_k(x, y),  Ystd = sum Ycoef[k] term_k(x, y)
//   inverse   col = colcen + sum XcoefInv[k] term_k(Xstd, Ystd)
//             row = rowcen - sum YcoefInv[k] term_k(Xstd, Ystd)
//   terms     1, x, y, xx, xy, yy, xxx, xxy, xyy, yyy: the first 3, 6 or 10 for orders 1, 2, 3
//
// Standard coordinates are dimensionless tangent-plane coordinates (radians near the centre), X
// growing toward decreasing RA, as RADec2Standard gives them. The inverse is a least-squares fit
// of the forward model over the frame, computed on demand and marked by inverseValid.
// A fit order outside 1..3 ends the program (exit code 1), as every program relies on the order.
#include <cstdint>

#include "common/cal_file.h"

// Pixel (col, row) to standard coordinates by the record's forward polynomial.
void Polyxy2Standard(const CALrecord& cal, double col, double row, double& Xstd, double& Ystd);

// Standard coordinates to pixel by the inverse polynomial; computes the inverse first when it
// does not belong to the present forward coefficients.
void Standard2Polyxy(CALrecord& cal, double Xstd, double Ystd, double& col, double& row);

// Fits the inverse polynomial to the forward one over a 51 x 51 grid spanning 0..2 colcen and
// 0..2 rowcen, and marks it valid.
void Compute_Inverse_Poly(CALrecord& cal);

// One-sided Jacobi decomposition of the n x n matrix A (element (i, j) at A[i * ld + j]):
// U = A V with unnormalised columns, w = squared column norms (largest first once converged),
// V orthogonal. U and V use the same leading dimension. Used for the normal equations of the
// plate fits, with n at most ld.
void SVD_Jacobi(double* U, int ld, const double* A, double* w, double* V, int n);

// The record of a camera without a CAL file: "Uncalibrated", the given time and frame rate, a
// first-order model with zero coefficients about pixel (1, 1), 3 arcmin per pixel, centre at the
// pole in the degree fields. The inverse is marked invalid; other fields keep what they held.
void UncalibratedCAL(double frameRate, int32_t year, int32_t month, int32_t day, int32_t hour,
                     int32_t minute, int32_t second, int32_t millisecond, CALrecord& cal);
