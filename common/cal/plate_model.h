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
#include <string>

#include "common/cal/cal_file.h"

namespace common::station {
struct CameraSiteRecord;
}
namespace common::detections {
struct FTPMeteorRecord;
}

namespace common::cal {

// The magnitude of a track or segment that has none (no positive intensity).
constexpr double NoMagnitude = 30.0;

// Reads a CAL file into a fresh record and the camera site record: the site's latitude and
// longitude in radians (west positive), height, frame rate, camera, the camera texts and
// parameters (spectral values as the file holds them), station name and site code "XX".
// Computes the inverse. An unreadable or damaged file, or a fit order outside 1..3, ends the
// program (exit code 1) with a message naming the file.
void ReadCALfile(const std::string& calPath, CALrecord& cal, station::CameraSiteRecord& site);

// ReadCALfile for programs that must go on without the calibration (capture, batch tools): never
// ends the program. False, with a message naming the file and what is wrong (the line and the
// value that does not scan, a file cut short, a fit order outside 1..3, a file that cannot be
// opened) in *error, and the record and site record left fresh, when the file cannot be used.
bool TryReadCALfile(const std::string& calPath, CALrecord& cal, station::CameraSiteRecord& site,
                    std::string* error);

// The newest CAL file in folder whose name begins with prefix (e.g. "CAL_000123") and whose
// calibration time is not after the Julian date jd; when every file is later, the earliest.
// Returns 0 and the bare file name, or 2 when no file matches. Independent of listing order.
int32_t LatestCALfile(const std::string& folder, double jd, const std::string& prefix,
                      std::string& name);

// Pixel of the sky point halfway between (ra, dec) and (ra0, dec0), radians; with the plate
// centre as (ra0, dec0) it lies on the image between the centre and the direction. Opposite
// directions have no midpoint: col = row = 1e30 and the result is 1 (else 0).
int32_t RADecMidpoint2Polyxy(double ra, double dec, double ra0, double dec0, CALrecord& cal,
                             double& col, double& row);

// Fills a track's per-segment ranges (km, to the 90 km shell) and the magnitudes of both
// photometric fits (per segment, peak and integrated) from the CAL file at calPath.
void TrackPhotometry(detections::FTPMeteorRecord& track, const std::string& calPath);

// ReadCALfile without the site record: the record and the camera parameters the file holds.
void ReadCALrecord(const std::string& calPath, CALrecord& cal, CALcameraParameters& camera);

// ReadCALrecord that never ends the program (see TryReadCALfile).
bool TryReadCALrecord(const std::string& calPath, CALrecord& cal, CALcameraParameters& camera,
                      std::string* error);

// The camera texts and parameters of a site record, as a CAL file writer takes them.
CALcameraParameters CALcameraParametersOf(const station::CameraSiteRecord& site);

// Pixel (col, row) to standard coordinates by the record's forward polynomial.
void Polyxy2Standard(const CALrecord& cal, double col, double row, double& Xstd, double& Ystd);

// Standard coordinates to pixel by the inverse polynomial; computes the inverse first when it
// does not belong to the present forward coefficients.
void Standard2Polyxy(CALrecord& cal, double Xstd, double Ystd, double& col, double& row);

// Fits the inverse polynomial to the forward one over a 51 x 51 grid spanning 0..2 colcen and
// 0..2 rowcen, and marks it valid. A first-order inverse is exact to rounding; a third-order
// one returns pixels to about 0.001 pixel over a 640 x 480 frame with 0.2 % cubic distortion
// (the error grows with the square of the distortion).
void Compute_Inverse_Poly(CALrecord& cal);

// One-sided Jacobi decomposition of the n x n matrix A (element (i, j) at A[i * ld + j]):
// U = A V with unnormalised columns, w = squared column norms (largest first once converged),
// V orthogonal. U and V use the same leading dimension. Used for the normal equations of the
// plate fits, with n at most ld.
void SVD_Jacobi(double* U, int ld, const double* A, double* w, double* V, int n);

// The plate polynomial's ten terms of (x, y): 1, x, y, xx, xy, yy, xxx, xxy, xyy, yyy.
void PlatePolynomialTerms(double x, double y, double t[10]);

// Solves the n x n normal equations N c = b (N with leading dimension 10, n at most 10) for two
// right sides through SVD_Jacobi: c = V diag(1/w) U^T b, a singular value that is not positive
// contributing nothing. Used by the plate fits and the inverse polynomial.
void SolveNormalEquations(int n, const double* N, const double* bx, const double* by, double* cx, double* cy);

// The record of a camera without a CAL file: "Uncalibrated", the given time and frame rate, a
// first-order model with zero coefficients about pixel (1, 1), 3 arcmin per pixel, centre at the
// pole in the degree fields. The inverse is marked invalid; other fields keep what they held.
void UncalibratedCAL(double frameRate, int32_t year, int32_t month, int32_t day, int32_t hour,
                     int32_t minute, int32_t second, int32_t millisecond, CALrecord& cal);

}  // namespace common::cal
