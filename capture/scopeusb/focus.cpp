/*
 * Scores focus from a sum of frames and turns the score into a two-band bar. FocusMeasure's result
 * goes to FocusBar, and DrawFocusBar paints FocusBar's lengths into a width x 70 byte buffer. The
 * functions share no state.
 */
#include "capture/scopeusb/focus.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace scopeusb {

double FocusMeasure(const int32_t* f, int rows, int cols) {
    // Smaller images have no pixel with two neighbours to its right and two below it.
    if (rows < 3 || cols < 3) return 0.0;
    int64_t weighted = 0, total = 0;
    const size_t w = static_cast<size_t>(cols);
    for (int y = 0; y <= rows - 3; ++y) {
        const int32_t* row = f + static_cast<size_t>(y) * w;
        for (int x = 0; x <= cols - 3; ++x) {
            const int64_t v = row[x];
            weighted += v * (static_cast<int64_t>(row[x + 1]) - row[x + 2] + row[x + w] - row[x + 2 * w]);
            total += v;
        }
    }
    return total == 0 ? 0.0 : static_cast<double>(weighted) / static_cast<double>(total);
}

FocusBarLengths FocusBar(double measure, int width) {
    const double scaled = 512.0 * measure;
    // Out of any sensible range the bar is full (or empty).
    const int64_t a = std::isfinite(scaled) ? static_cast<int64_t>(std::clamp(scaled, -1e15, 1e15)) : 0;
    FocusBarLengths l;
    const double coarse = static_cast<double>(width) * static_cast<double>(a / 1024) * 0.03125;
    const double fine = static_cast<double>(width) * static_cast<double>(a % 1024) * 0.0009765625;
    // A negative a gives lengths that are held at 0 here.
    l.coarse = static_cast<int>(std::clamp(std::trunc(coarse), 0.0, static_cast<double>(width)));
    l.fine = static_cast<int>(std::clamp(std::trunc(fine), 0.0, static_cast<double>(width)));
    return l;
}

void DrawFocusBar(const FocusBarLengths& l, int width, uint8_t* bar) {
    if (width <= 0) return;
    const size_t total = static_cast<size_t>(width) * 70;
    const size_t upper = static_cast<size_t>(70 * static_cast<int64_t>(width) / 3);
    for (size_t i = 0; i < total; ++i) {
        const int column = static_cast<int>(i % static_cast<size_t>(width));
        const int limit = i < upper ? l.coarse : l.fine;
        // Column 0 is lit even at length 0, because the test is <=.
        bar[i] = column <= limit ? 128 : 0;
    }
}

}  // namespace scopeusb
