// One-sided Jacobi singular value decomposition of a small square matrix.
//
// Columns of U = A are rotated pairwise until every pair is orthogonal to working precision;
// the same rotations applied to the identity give V. Columns whose norm falls to nothing are
// dropped from later sweeps. Accuracy: orthogonality to about 1e-16 relative; the normal
// matrices of the plate fits (at most 10 x 10) converge in a handful of sweeps.
#include <cmath>
#include <cstdio>

#include "common/cal/plate_model.h"
#include "base/console.h"
#include "common/text/format.h"

namespace common::cal {

void SVD_Jacobi(double* U, int ld, const double* A, double* w, double* V, int n) {
    const int sweepLimit = n >= 120 ? n / 4 : 30;
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j) {
            U[i * ld + j] = A[i * ld + j];
            V[i * ld + j] = i == j ? 1.0 : 0.0;
        }
    }
    for (int k = 0; k < n; ++k) {
        double q = 0.0;
        for (int i = 0; i < n; ++i) q += U[i * ld + k] * U[i * ld + k];
        w[k] = q;
    }

    int active = n;
    for (int sweep = 0;; ++sweep) {
        bool rotated = false;
        for (int k = 0; k < active - 1; ++k) {
            for (int l = k + 1; l < active; ++l) {
                double p = 0.0, q = 0.0, r = 0.0;
                for (int i = 0; i < n; ++i) {
                    double uk = U[i * ld + k], ul = U[i * ld + l];
                    p += uk * ul;
                    q += uk * uk;
                    r += ul * ul;
                }
                w[k] = q;
                w[l] = r;
                double c = 0.0, s = 0.0;
                if (q >= r) {
                    if (q <= (10.0 * n * 1e-15 * 1e-15) * w[0] || q * 1e-16 >= std::fabs(p))
                        continue;  // this pair is orthogonal already
                    double pq = p / q;
                    double h = 1.0 - r / q;
                    double v = std::sqrt(4.0 * pq * pq + h * h);
                    c = std::sqrt((h / v + 1.0) / 2.0);
                    s = pq / (c * v);
                } else {
                    double pr = p / r;
                    double h = q / r - 1.0;
                    double v = std::sqrt(4.0 * pr * pr + h * h);
                    s = std::sqrt((1.0 - h / v) / 2.0);
                    if (pr < 0.0) s = -s;
                    c = pr / (s * v);
                }
                rotated = true;
                for (int i = 0; i < n; ++i) {
                    double uk = U[i * ld + k], ul = U[i * ld + l];
                    U[i * ld + k] = s * ul + c * uk;
                    U[i * ld + l] = c * ul - s * uk;
                    double vk = V[i * ld + k], vl = V[i * ld + l];
                    V[i * ld + k] = s * vl + c * vk;
                    V[i * ld + l] = c * vl - s * vk;
                }
            }
        }
        while (active > 2 && w[active - 1] <= 1e-32 + 1e-16 * w[0]) --active;
        if (!rotated) break;
        if (sweep >= sweepLimit) {
            os::ConsoleWrite(
                common::text::Format("Warning: Reached maximum number of sweeps (%d) in SVD routine...\n", sweepLimit));
            break;
        }
    }
}

}  // namespace common::cal
