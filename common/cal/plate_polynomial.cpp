// The forward and inverse plate polynomials.
#include <cstdio>
#include <string>

#include "common/cal/plate_model.h"
#include "base/fatal.h"

namespace common::cal {

namespace {

// Number of terms of a fit order; any other order ends the program in the routine named.
int TermCount(int32_t fitOrder, const char* routine) {
    // Orders 1, 2 and 3 use the first 3, 6 or 10 terms of PlatePolynomialTerms. Any other order
    // reaches FatalExit, so a caller never gets a count it cannot index with.
    if (fitOrder == 1) return 3;
    if (fitOrder == 2) return 6;
    if (fitOrder == 3) return 10;
    char message[128];
    std::snprintf(message, sizeof message, " fitorder %li not implemented in %s",
                  static_cast<long>(fitOrder), routine);
    os::FatalExit(message, 1, 10.0);
}

// Dot product of the first n coefficients with the terms. Coefficients above n are never read, so
// stale higher-order values do no harm.
double Sum(const double* coef, const double* terms, int n) {
    double s = 0.0;
    for (int k = 0; k < n; ++k) s += coef[k] * terms[k];
    return s;
}

}  // namespace

void Polyxy2Standard(const CALrecord& cal, double col, double row, double& Xstd, double& Ystd) {
    int n = TermCount(cal.fitOrder, "Polyxy2Standard");
    double t[10];
    // Offsets are taken from the calibration centre with y growing upward. For example, colcen
    // 320, rowcen 240 and pixel (330, 200) give x = 10, y = 40.
    PlatePolynomialTerms(col - cal.colcen, cal.rowcen - row, t);
    Xstd = Sum(cal.Xcoef, t, n);
    Ystd = Sum(cal.Ycoef, t, n);
}

void Standard2Polyxy(CALrecord& cal, double Xstd, double Ystd, double& col, double& row) {
    // Only the value 1 counts as current; any other value refits here, which is why the record is
    // taken non-const.
    if (cal.inverseValid != 1) Compute_Inverse_Poly(cal);
    int n = TermCount(cal.fitOrder, "Standard2Polyxy");
    double t[10];
    PlatePolynomialTerms(Xstd, Ystd, t);
    col = cal.colcen + Sum(cal.XcoefInv, t, n);
    // The subtraction undoes the forward model's y = rowcen - row, so row grows downward again.
    row = cal.rowcen - Sum(cal.YcoefInv, t, n);
}

void Compute_Inverse_Poly(CALrecord& cal) {
    const int n = TermCount(cal.fitOrder, "Compute_Inverse_Poly");
    constexpr int ld = 10;
    double N[ld * ld] = {}, bx[ld] = {}, by[ld] = {};

    // Normal equations of the least-squares fit, accumulated point by point over the grid.
    for (int i = 0; i <= 50; ++i) {
        for (int j = 0; j <= 50; ++j) {
            // i / 25 runs 0..2, so the grid spans twice the centre. For example, colcen 320
            // samples col 0, 12.8, ..., 640.
            double col = cal.colcen * i / 25.0;
            double row = cal.rowcen * j / 25.0;
            double x = col - cal.colcen, y = cal.rowcen - row;
            double Xstd = 0.0, Ystd = 0.0;
            // The fit runs backwards: terms are built from the forward model's standard
            // coordinates and the targets are the pixel offsets x, y, giving coefficients that map
            // standard coordinates to pixels.
            Polyxy2Standard(cal, col, row, Xstd, Ystd);
            double t[10];
            PlatePolynomialTerms(Xstd, Ystd, t);
            for (int a = 0; a < n; ++a) {
                // N keeps leading dimension 10 whatever n is, as SolveNormalEquations expects.
                for (int b = 0; b < n; ++b) N[a * ld + b] += t[a] * t[b];
                bx[a] += t[a] * x;
                by[a] += t[a] * y;
            }
        }
    }

    // All ten are cleared because the solve writes only n of them, and a lower order must not keep
    // older higher terms.
    for (int i = 0; i < 10; ++i) {
        cal.XcoefInv[i] = 0.0;
        cal.YcoefInv[i] = 0.0;
    }
    SolveNormalEquations(n, N, bx, by, cal.XcoefInv, cal.YcoefInv);
    cal.inverseValid = 1;
}

void SolveNormalEquations(int n, const double* N, const double* bx, const double* by, double* cx, double* cy) {
    constexpr int ld = 10;
    double U[ld * ld], V[ld * ld], w[ld];
    SVD_Jacobi(U, ld, N, w, V, n);

    // Solution = V diag(1/w) U^T b; U's columns carry the singular values, w their squares.
    double ux[ld], uy[ld];
    for (int k = 0; k < n; ++k) {
        double sx = 0.0, sy = 0.0;
        for (int i = 0; i < n; ++i) {
            sx += U[i * ld + k] * bx[i];
            sy += U[i * ld + k] * by[i];
        }
        // A column whose squared norm is not positive adds nothing, rather than dividing by zero.
        ux[k] = w[k] > 0.0 ? sx / w[k] : 0.0;
        uy[k] = w[k] > 0.0 ? sy / w[k] : 0.0;
    }
    for (int i = 0; i < n; ++i) {
        cx[i] = 0.0;
        cy[i] = 0.0;
        for (int k = 0; k < n; ++k) {
            cx[i] += V[i * ld + k] * ux[k];
            cy[i] += V[i * ld + k] * uy[k];
        }
    }
}

void PlatePolynomialTerms(double x, double y, double t[10]) {
    t[0] = 1.0;
    t[1] = x;
    t[2] = y;
    t[3] = x * x;
    t[4] = x * y;
    t[5] = y * y;
    t[6] = x * x * x;
    t[7] = x * x * y;
    t[8] = x * y * y;
    t[9] = y * y * y;
}

}  // namespace common::cal
