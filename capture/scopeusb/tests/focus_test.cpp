// The focus measure and its bar: black, uniform, sharp against blurred, and the bar lengths.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "capture/scopeusb/focus.h"

using namespace scopeusb;

namespace {

// The sum of eight frames of a star field: 2 x 2 stars every 8 pixels, sharp or spread by a
// 5 x 5 box blur.
std::vector<int32_t> Stars(int rows, int cols, bool blurred) {
    // Background 8 x 20 = 160 and stars 8 x 250 = 2000, the sums of eight frames at those levels.
    std::vector<int32_t> f(static_cast<size_t>(rows) * cols, 8 * 20);
    // Stars sit at 4, 12, 20 and so on, stopping 4 short of each edge.
    for (int y = 4; y < rows - 4; y += 8)
        for (int x = 4; x < cols - 4; x += 8)
            for (int dy = 0; dy < 2; ++dy)
                for (int dx = 0; dx < 2; ++dx) f[static_cast<size_t>(y + dy) * cols + x + dx] = 8 * 250;
    if (!blurred) return f;
    std::vector<int32_t> b(f.size());
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < cols; ++x) {
            int64_t sum = 0;
            for (int dy = -2; dy <= 2; ++dy)
                for (int dx = -2; dx <= 2; ++dx) {
                    // Clamping repeats the border pixels for positions outside the image.
                    int yy = std::clamp(y + dy, 0, rows - 1), xx = std::clamp(x + dx, 0, cols - 1);
                    sum += f[static_cast<size_t>(yy) * cols + xx];
                }
            // A 5 x 5 box over a whole 2 x 2 star holds 4 x 2000 + 21 x 160 = 11360, so its peak
            // becomes 11360 / 25 = 454, down from 2000.
            b[static_cast<size_t>(y) * cols + x] = static_cast<int32_t>(sum / 25);
        }
    return b;
}

}  // namespace

TEST(Focus, MeasureTable) {
    const int rows = 480, cols = 640;
    std::vector<int32_t> black(static_cast<size_t>(rows) * cols, 0);
    std::vector<int32_t> uniform(black.size(), 8 * 100);
    std::vector<int32_t> white(black.size(), 8 * 255);
    EXPECT_EQ(FocusMeasure(black.data(), rows, cols), 0.0);
    // In a uniform image each pixel contributes v (a - a + a - a) = 0, so the measure is 0.
    EXPECT_EQ(FocusMeasure(uniform.data(), rows, cols), 0.0);
    EXPECT_EQ(FocusMeasure(white.data(), rows, cols), 0.0);  // sums past 2^31 stay exact
    // Two rows are below the 3-row minimum.
    EXPECT_EQ(FocusMeasure(uniform.data(), 2, cols), 0.0);
    const double sharp = FocusMeasure(Stars(rows, cols, false).data(), rows, cols);
    const double blurred = FocusMeasure(Stars(rows, cols, true).data(), rows, cols);
    EXPECT_GT(sharp, blurred);
    EXPECT_GT(sharp, 0.0);
    // A hand-worked 3 x 3 case: only pixel (0,0) counts; F(0,0) = 10, right 4, right+2 1, below 6,
    // below+2 2: M = 10 (4 - 1 + 6 - 2) / 10 = 7.
    const int32_t small[9] = {10, 4, 1, 6, 0, 0, 2, 0, 0};
    EXPECT_DOUBLE_EQ(FocusMeasure(small, 3, 3), 7.0);
}

// Traces: M = 3 at width 1024 gives a = 1536, coarse 1024 x 1 / 32 = 32 and fine 1024 x 512 / 1024
// = 512. M = -1 gives a = -512, and its quotient 0 and remainder -512 both end at 0. M = 1e9 gives
// a = 512e9, a multiple of 1024, so fine is 0 and coarse is held at the width.
TEST(Focus, BarLengthsTable) {
    const struct {
        double m;
        int width;
        int coarse, fine;
    } cases[] = {
        {0.0, 1920, 0, 0},       {1.0, 1024, 0, 512},     {2.0, 1024, 32, 0},   {3.0, 1024, 32, 512},
        {2.5, 1920, 60, 480},    {-1.0, 1024, 0, 0},      {1e9, 1920, 1920, 0}, {NAN, 1920, 0, 0},
    };
    for (const auto& c : cases) {
        FocusBarLengths l = FocusBar(c.m, c.width);
        EXPECT_EQ(l.coarse, c.coarse) << c.m;
        EXPECT_EQ(l.fine, c.fine) << c.m;
    }
}

TEST(Focus, BarImageLightsColumnsUpToEachLength) {
    const int w = 30;
    // Filled with 9 so that any byte DrawFocusBar leaves unwritten fails the check.
    std::vector<uint8_t> bar(static_cast<size_t>(w) * 70, 9);
    DrawFocusBar({5, 12}, w, bar.data());
    // For w = 30 the upper band is 700 bytes: 23 full rows plus the first 10 bytes of row 23.
    const size_t upper = 70 * w / 3;
    for (size_t i = 0; i < bar.size(); ++i) {
        int column = static_cast<int>(i % w);
        int limit = i < upper ? 5 : 12;
        ASSERT_EQ(bar[i], column <= limit ? 128 : 0) << i;
    }
}
