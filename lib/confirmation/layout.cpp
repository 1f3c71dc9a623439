/*
 * Turns the FF image size and the desktop size into window sizes and positions, each Place given
 * as width, height, x, y. The reduction factor sets the size of the playback and maximum-pixel
 * windows.
 */
#include "lib/confirmation/layout.h"

namespace confirmation {

int32_t ReductionFactor(int32_t cols) { return cols <= 800 ? 1 : (cols <= 1600 ? 2 : 3); }

WindowLayout ConfirmationLayout(int32_t rows, int32_t cols, int32_t dw, int32_t dh) {
    WindowLayout l;
    const int32_t i = ReductionFactor(cols);
    const int32_t r = rows / i, c = cols / i;
    l.reduction = i;
    l.reducedRows = r;
    l.reducedCols = c;
    l.fullRes = {cols, rows, 0, 0};
    if (i == 1) {
        l.playback = {cols, rows, 0, 0};
        l.blank = {dw - cols, rows + 25 + cols / 2, cols, 0};
        // For example, 640 columns on a 1920-wide desktop: 1280 ≤ 1920, so x = 1920 − 640 − 10 =
        // 1270. On a 1024-wide desktop the window sits at x = 640, beside the playback.
        l.maxPixel = 2 * cols <= dw ? Place{cols, rows, dw - cols - 10, 0} : Place{cols, rows, cols, 0};
    } else if (i == 2) {
        l.playback = {c, r, 0, 0};
        l.blank = {dw - c, r + 345, cols, 0};
        l.maxPixel = cols <= dw ? Place{c, r, dw - c - 10, 0} : Place{c, r, c, 0};
    } else {
        l.playback = {c, r, 0, 0};
        l.blank = {dw - c, r + 345, c, 0};
        l.maxPixel = 2 * cols / 3 <= dw ? Place{c, r, dw - c - 10, 0} : Place{c, r, c, 0};
    }
    l.commands = {320, 320, 0, r + 25};
    l.radiants = {320, 320, 320, r + 25};
    // The console is anchored to the desktop's right edge, 640 wide, and filled down to 90 pixels
    // short of the bottom.
    l.console = {dw - 640, dh - r - 90, 640, r + 25};
    return l;
}

}  // namespace confirmation
