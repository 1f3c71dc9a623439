/*
 * Lists the pixels of the track's band and of its dashed edges by walking the line one row or one
 * column at a time. The position m starts from the centre-based Rho/Phi formula at step 0 and
 * grows by dm each step. Each step adds up to 43 band pixels. Steps inside lo..hi also add up to
 * two edge pixels.
 */
#include "lib/confirmation/line_mask.h"

#include <algorithm>
#include <cmath>

namespace confirmation {

namespace {

constexpr int32_t kHalfBand = 21;
constexpr int32_t kEdgeReach = 63;

}  // namespace

TrackLineMask BuildTrackLineMask(double rho, double phiDeg, int32_t firstRow, int32_t firstCol,
                                 int32_t lastRow, int32_t lastCol, int32_t rows, int32_t cols) {
    TrackLineMask mask;
    if (rows <= 0 || cols <= 0) return mask;
    const double a = phiDeg * 3.14159265359 / 180.0;
    const double f = (rows + 1) / 2.0, g = (cols + 1) / 2.0;
    // Below 45 degrees |tan a| < 1, so stepping per row moves the line by less than one column per
    // step.
    const bool perRow = std::fabs(phiDeg) < 45.0;
    // Along rows (perRow) the band runs across columns, else across rows.
    const int32_t steps = perRow ? rows : cols;
    const int32_t across = perRow ? cols : rows;
    // The track's extent widened by kEdgeReach steps. A track on rows 100..200 gets edges on rows
    // 37..263.
    const int32_t lo = perRow ? std::min(firstRow, lastRow) - kEdgeReach
                              : std::min(firstCol, lastCol) - kEdgeReach;
    const int32_t hi = perRow ? std::max(firstRow, lastRow) + kEdgeReach
                              : std::max(firstCol, lastCol) + kEdgeReach;
    double m = perRow ? (rho + (0 - f) * std::sin(a)) / std::cos(a) + g + 0.5
                      : f + 0.5 + ((0 - g) * std::cos(a) - rho) / std::sin(a);
    const double dm = perRow ? std::sin(a) / std::cos(a) : std::cos(a) / std::sin(a);
    // Beyond this the band cannot touch the image; also keeps the cast to int in range.
    const double limit = static_cast<double>(across) + 2.0 * kHalfBand + 2.0;
    mask.bandRows.reserve(static_cast<size_t>(steps) * (2 * kHalfBand + 1));
    for (int32_t i = 0; i < steps; ++i, m += dm) {
        if (!(std::fabs(m) < limit)) continue;
        // With Phi 0, Rho 0 and 640 columns, m = 320.5 + 0.5 = 321, so the band spans columns
        // 300..342.
        const int32_t r = static_cast<int32_t>(m);  // truncation toward zero
        for (int32_t l = r - kHalfBand; l <= r + kHalfBand; ++l) {
            if (l < 0 || l >= across) continue;
            const int32_t row = perRow ? i : l, col = perRow ? l : i;
            mask.bandRows.push_back(row);
            mask.bandCols.push_back(col);
            // The linear index always uses cols as the row stride, whether stepping by row or by
            // column.
            mask.bandIndex.push_back(row * cols + col);
        }
        // The band covers every step in range; edges are added only between lo and hi.
        if (i < lo || i > hi) continue;
        // Lower end first, then upper. An end outside the image is skipped, so a step can give
        // only one edge.
        for (int32_t l : {r - kHalfBand, r + kHalfBand}) {
            if (l < 0 || l >= across) continue;
            mask.edges.push_back(perRow ? i * cols + l : l * cols + i);
        }
    }
    return mask;
}

}  // namespace confirmation
