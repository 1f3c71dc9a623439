/*
 * Tests the plate model of a CALrecord. Polyxy2Standard maps a pixel to standard coordinates
 * through a polynomial of order 1 to 3 about the frame centre. Standard2Polyxy maps back through
 * inverse coefficients that Compute_Inverse_Poly computes and inverseValid marks as current,
 * recomputing them itself when the flag is 0. UncalibratedCAL resets a record, and orders outside
 * 1 to 3 end the program. SVD_Jacobi is checked on its own, on a full-rank and a singular matrix.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdlib>

#include "common/cal/plate_model.h"
#include "common/tests/cal_fixture.h"

using common::cal::CALrecord;
using common::cal::Compute_Inverse_Poly;
using common::cal::Polyxy2Standard;
using common::cal::SVD_Jacobi;
using common::cal::Standard2Polyxy;
using common::cal::UncalibratedCAL;

namespace {

// Largest pixel distance of pixel -> standard -> pixel over a grid covering the whole frame.
double WorstRoundTrip(CALrecord& cal) {
    double worst = 0.0;
    // Steps of 479/24 rows and 639/32 columns cover rows 0 to 479 and columns 0 to 639.
    for (double row = 0.0; row <= 479.0; row += 479.0 / 24) {
        for (double col = 0.0; col <= 639.0; col += 639.0 / 32) {
            double X = 0.0, Y = 0.0, c = 0.0, r = 0.0;
            Polyxy2Standard(cal, col, row, X, Y);
            Standard2Polyxy(cal, X, Y, c, r);
            worst = std::max(worst, std::hypot(c - col, r - row));
        }
    }
    return worst;
}

TEST(PlateModel, PixelToStandardAndBackOverTheWholeFrame) {
    struct Case {
        int order;
        double tolerance;  // pixels
    } cases[] = {{1, 1e-9}, {3, 0.01}};
    for (const Case& c : cases) {
        CALrecord cal = caltest::PlateRecord(c.order);
        EXPECT_LT(WorstRoundTrip(cal), c.tolerance) << "order " << c.order;
    }
}

TEST(PlateModel, ForwardModelFollowsItsTerms) {
    CALrecord cal = caltest::PlateRecord(3);
    double X = 0.0, Y = 0.0;
    // At the centre x and y are 0, so only the constant terms remain.
    Polyxy2Standard(cal, cal.colcen, cal.rowcen, X, Y);
    EXPECT_DOUBLE_EQ(X, cal.Xcoef[0]);
    EXPECT_DOUBLE_EQ(Y, cal.Ycoef[0]);
    // Ten pixels right and twenty up of the centre: x = 10, y = 20.
    Polyxy2Standard(cal, cal.colcen + 10, cal.rowcen - 20, X, Y);
    // Terms run 1, x, y, x², xy, y², x³, x²y, xy², y³; with x = 10 and y = 20 they are these
    // values. Rows grow downward, so rowcen - 20 gives y = +20.
    const double t[10] = {1, 10, 20, 100, 200, 400, 1000, 2000, 4000, 8000};
    double x = 0.0, y = 0.0;
    for (int k = 0; k < 10; ++k) {
        x += cal.Xcoef[k] * t[k];
        y += cal.Ycoef[k] * t[k];
    }
    EXPECT_DOUBLE_EQ(X, x);
    EXPECT_DOUBLE_EQ(Y, y);
}

TEST(PlateModel, InverseOfFirstOrderIsExactAtTheCentre) {
    CALrecord cal = caltest::PlateRecord(1);
    double X = 0.0, Y = 0.0, col = 0.0, row = 0.0;
    Polyxy2Standard(cal, cal.colcen, cal.rowcen, X, Y);
    Standard2Polyxy(cal, X, Y, col, row);
    EXPECT_NEAR(col, cal.colcen, 1e-9);
    EXPECT_NEAR(row, cal.rowcen, 1e-9);
}

TEST(PlateModel, InverseAgreesWithTheForwardPolynomial) {
    // The inverse of a linear map is linear: compare its terms with the matrix inverse.
    CALrecord cal = caltest::PlateRecord(1);
    // Compute_Inverse_Poly sets inverseValid to 1 once the inverse terms are filled.
    Compute_Inverse_Poly(cal);
    EXPECT_EQ(cal.inverseValid, 1);
    const double a = cal.Xcoef[1], b = cal.Xcoef[2], c = cal.Ycoef[1], d = cal.Ycoef[2];
    // For X = X0 + a x + b y and Y = Y0 + c x + d y, the inverse is x = (d (X - X0) - b (Y - Y0))
    // / det and y = (a (Y - Y0) - c (X - X0)) / det. That gives the four linear terms and the
    // constant checked below.
    const double det = a * d - b * c;
    EXPECT_NEAR(cal.XcoefInv[1], d / det, 1e-6 * std::fabs(d / det));
    EXPECT_NEAR(cal.XcoefInv[2], -b / det, 1e-6 * std::fabs(d / det));
    EXPECT_NEAR(cal.YcoefInv[1], -c / det, 1e-6 * std::fabs(d / det));
    EXPECT_NEAR(cal.YcoefInv[2], a / det, 1e-6 * std::fabs(d / det));
    EXPECT_NEAR(cal.XcoefInv[0], -(d * cal.Xcoef[0] - b * cal.Ycoef[0]) / det, 1e-6);

    // Cubic: forward of the inverse returns the standard coordinates at points off the grid.
    CALrecord cubic = caltest::PlateRecord(3);
    for (double X : {-0.2, -0.05, 0.0, 0.13}) {
        for (double Y : {-0.15, 0.0, 0.07, 0.15}) {
            double col = 0.0, row = 0.0, X2 = 0.0, Y2 = 0.0;
            Standard2Polyxy(cubic, X, Y, col, row);
            Polyxy2Standard(cubic, col, row, X2, Y2);
            // Dividing by Xcoef[1] turns an error in standard coordinates into roughly pixels.
            const double pixel = cubic.Xcoef[1];  // radians per pixel, near enough
            EXPECT_LT(std::hypot(X2 - X, Y2 - Y) / pixel, 0.01) << X << " " << Y;
        }
    }
}

TEST(PlateModel, StaleInverseIsRecomputedBeforeUse) {
    CALrecord cal = caltest::PlateRecord(1);
    Compute_Inverse_Poly(cal);
    // With inverseValid cleared, Standard2Polyxy recomputes the inverse; left at 1, the old
    // inverse would be used.
    cal.Xcoef[0] += 0.001;  // the forward model moves; the stored inverse no longer fits
    cal.inverseValid = 0;
    double X = 0.0, Y = 0.0, col = 0.0, row = 0.0;
    Polyxy2Standard(cal, 100.0, 50.0, X, Y);
    Standard2Polyxy(cal, X, Y, col, row);
    EXPECT_EQ(cal.inverseValid, 1);
    EXPECT_NEAR(col, 100.0, 1e-6);
    EXPECT_NEAR(row, 50.0, 1e-6);
}

TEST(PlateModel, UncalibratedRecordDropsThePreviousInverse) {
    CALrecord cal = caltest::PlateRecord(3);
    Compute_Inverse_Poly(cal);
    // Run on a record that already has an inverse, it must drop inverseValid to 0, replace the
    // time and frame rate, and keep the camera.
    UncalibratedCAL(25.0, 2018, 10, 22, 1, 2, 3, 4, cal);
    EXPECT_EQ(cal.calName, "Uncalibrated");
    EXPECT_EQ(cal.inverseValid, 0);
    EXPECT_EQ(cal.fitOrder, 1);
    EXPECT_EQ(cal.year, 2018);
    EXPECT_EQ(cal.millisecond, 4);
    EXPECT_DOUBLE_EQ(cal.frameRate, 25.0);
    EXPECT_DOUBLE_EQ(cal.decCenterDeg, 90.0);
    EXPECT_DOUBLE_EQ(cal.decCenterRad, 0.008726646261111111);
    EXPECT_DOUBLE_EQ(cal.plateScaleArcmin, 3.0);
    EXPECT_DOUBLE_EQ(cal.camera, 123);  // kept
    // Its model maps everything to the centre pixel, without NaN.
    double col = 0.0, row = 0.0;
    Standard2Polyxy(cal, 0.1, -0.1, col, row);
    EXPECT_DOUBLE_EQ(col, 1.0);
    EXPECT_DOUBLE_EQ(row, 1.0);
}

TEST(PlateModel, FitOrderOutsideOneToThreeEndsTheProgram) {
    CALrecord cal = caltest::PlateRecord(1);
    // The environment variable is set before the death tests fork, so each child inherits it.
    cal.fitOrder = 4;
    double X = 0.0, Y = 0.0;
    ::setenv("ORVI_FATAL_PAUSE_SCALE", "0", 1);
    // The fatal message goes to the console (stdout); the death test reads stderr.
    EXPECT_EXIT((::dup2(2, 1), Polyxy2Standard(cal, 1.0, 1.0, X, Y)), ::testing::ExitedWithCode(1),
                "^ fitorder 4 not implemented in Polyxy2Standard\n$");
    EXPECT_EXIT((::dup2(2, 1), Compute_Inverse_Poly(cal)), ::testing::ExitedWithCode(1),
                "^ fitorder 4 not implemented in Compute_Inverse_Poly\n$");
    // With inverseValid 0, Standard2Polyxy first recomputes the inverse, so it dies with
    // Compute_Inverse_Poly's message.
    EXPECT_EXIT((::dup2(2, 1), Standard2Polyxy(cal, 0.0, 0.0, X, Y)),
                ::testing::ExitedWithCode(1), "^ fitorder 4 not implemented in Compute_Inverse_Poly\n$");
    // With the flag set, the recomputation is skipped, and Standard2Polyxy reaches its own order
    // check.
    cal.inverseValid = 1;
    EXPECT_EXIT((::dup2(2, 1), Standard2Polyxy(cal, 0.0, 0.0, X, Y)),
                ::testing::ExitedWithCode(1), "^ fitorder 4 not implemented in Standard2Polyxy\n$");
}

TEST(SvdJacobi, DecomposesASymmetricAndASingularMatrix) {
    // Matrices are row-major with leading dimension 10, larger than n = 4, so only the top-left 4
    // by 4 block is used.
    constexpr int ld = 10;
    for (bool singular : {false, true}) {
        const int n = 4;
        double A[ld * ld] = {}, U[ld * ld], V[ld * ld], w[ld];
        const double m[4][4] = {{4, 1, 2, 0.5}, {1, 3, 0, 1}, {2, 0, 5, 1}, {0.5, 1, 1, 2}};
        for (int i = 0; i < n; ++i) {
            for (int j = 0; j < n; ++j) A[i * ld + j] = m[i][j];
            // Column 3 becomes column 0 plus column 1, giving the singular case rank 3.
            if (singular) A[i * ld + 3] = m[i][0] + m[i][1];
        }
        SVD_Jacobi(U, ld, A, w, V, n);
        for (int i = 0; i < n; ++i) {
            for (int j = 0; j < n; ++j) {
                double vv = 0.0, a = 0.0;
                for (int k = 0; k < n; ++k) {
                    vv += V[i * ld + k] * V[j * ld + k];
                    a += U[i * ld + k] * V[j * ld + k];  // A = U V^T
                }
                // Rows of V must be orthonormal, and U times V transposed must rebuild A.
                EXPECT_NEAR(vv, i == j ? 1.0 : 0.0, 1e-12);
                EXPECT_NEAR(a, A[i * ld + j], 1e-12);
            }
        }
        for (int k = 0; k < n; ++k) {
            double norm = 0.0;
            for (int i = 0; i < n; ++i) norm += U[i * ld + k] * U[i * ld + k];
            // w[k] must equal the squared length of column k of U, and the values must not
            // increase with k.
            EXPECT_NEAR(w[k], norm, 1e-9 * (1 + norm));
            if (k > 0) {
                EXPECT_GE(w[k - 1] * (1 + 1e-12), w[k]);
            }
        }
        if (singular) {
            // The singular case's smallest value must fall below 1e-20 of the largest.
            EXPECT_LT(w[3], 1e-20 * w[0]);
        }
    }
}

}  // namespace
