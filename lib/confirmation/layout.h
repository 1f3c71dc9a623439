#pragma once
// Where the confirmation windows go: sizes and places by the FF image's width, the desktop
// size and the reduction factor (1 up to 800 columns, 2 up to 1600, 3 above).
#include <cstdint>

namespace confirmation {

struct Place {
    int32_t width = 0, height = 0, x = 0, y = 0;
    friend bool operator==(const Place&, const Place&) = default;
};

struct WindowLayout {
    int32_t reduction = 1;
    int32_t reducedRows = 0, reducedCols = 0;
    Place fullRes, playback, blank, maxPixel, commands, radiants, console;
};

int32_t ReductionFactor(int32_t cols);
WindowLayout ConfirmationLayout(int32_t rows, int32_t cols, int32_t desktopWidth,
                                int32_t desktopHeight);

}  // namespace confirmation
