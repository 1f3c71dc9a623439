#pragma once
// The track line mask: a band 43 pixels wide straddling the detector's line (Rho, Phi) across
// the whole image, and its two edges (21 pixels either side of the line) over the track's extent
// plus 63 pixels, which the windows draw dashed.
//
// The line's column per row (|Phi| < 45 degrees), or its row per column (otherwise), is built
// incrementally from the image centre ((rows + 1) / 2, (cols + 1) / 2) as the detector defines
// Rho and Phi, and truncated toward zero. Where the line lies far outside the image (a nearly
// horizontal line measured per column) that row or column gets no band.
#include <cstdint>
#include <vector>

namespace confirmation {

struct TrackLineMask {
    std::vector<int32_t> bandRows, bandCols, bandIndex;  // band pixels; index = row x cols + col
    std::vector<int32_t> edges;  // band-edge pixels (linear indices): per row or column, the
                                 // lower end, then the upper end
};

// firstRow .. lastCol: the first and last segment's position, truncated.
TrackLineMask BuildTrackLineMask(double rho, double phiDeg, int32_t firstRow, int32_t firstCol,
                                 int32_t lastRow, int32_t lastCol, int32_t rows, int32_t cols);

}  // namespace confirmation
