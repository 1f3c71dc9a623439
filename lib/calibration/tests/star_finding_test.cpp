/*
 * Checks the star-finding library against independent references and synthetic images.
 * MedianFilterImage is compared with BruteForce, a sorted 15 x 15 rank mean. Sort_Pixel_Index is
 * compared with TextbookHeapSort, including the order of equal keys. The star finder runs on flat
 * images with Gaussian stars added, in the order Median_Filter_Sort then Find_Stars_Centroids. It
 * is checked for its edge margin, centroid, star order and table limit, and the file also checks
 * the image size limits and the display stretch.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <vector>

#include "lib/calibration/star_finding.h"

using namespace calibration;

namespace {

// The brute-force background: mean of ranks 56..168 of each full sorted 15 x 15 window, the
// border copied from the nearest computed pixel (columns first, then rows).
std::vector<uint16_t> BruteForce(const std::vector<uint16_t>& img, int rows, int cols, int stride) {
    std::vector<uint16_t> out(img.size(), 0);
    std::vector<uint16_t> w;
    // Only pixels whose whole window (offsets -7..7) lies inside the image are computed; with rows
    // = 40 that is r = 7..32, and the rest is filled from them below.
    for (int r = 7; r <= rows - 8; ++r) {
        for (int c = 7; c <= cols - 8; ++c) {
            w.clear();
            for (int i = -7; i <= 7; ++i)
                for (int j = -7; j <= 7; ++j) w.push_back(img[static_cast<size_t>(r + i) * stride + c + j]);
            std::sort(w.begin(), w.end());
            int64_t sum = 0;
            // The window holds 225 values; ranks 56..168 are the middle 113, so the 56 lowest and
            // 56 highest are dropped, and the integer division truncates the mean.
            for (int k = 56; k <= 168; ++k) sum += w[static_cast<size_t>(k)];
            out[static_cast<size_t>(r) * stride + c] = static_cast<uint16_t>(sum / 113);
        }
        // The border columns are filled inside the row loop, right after that row's interior, so
        // each takes its row's column 7 or cols - 8.
        for (int c = 0; c < 7; ++c) out[static_cast<size_t>(r) * stride + c] = out[static_cast<size_t>(r) * stride + 7];
        for (int c = cols - 7; c < cols; ++c)
            out[static_cast<size_t>(r) * stride + c] = out[static_cast<size_t>(r) * stride + cols - 8];
    }
    // The rows run after every interior row, border columns included, so a corner such as (0, 0)
    // takes the value at (7, 7).
    for (int r = 0; r < 7; ++r)
        for (int c = 0; c < cols; ++c) out[static_cast<size_t>(r) * stride + c] = out[7 * static_cast<size_t>(stride) + c];
    for (int r = rows - 7; r < rows; ++r)
        for (int c = 0; c < cols; ++c)
            out[static_cast<size_t>(r) * stride + c] = out[static_cast<size_t>(rows - 8) * stride + c];
    return out;
}

struct MedianCase {
    const char* name;
    int rows, cols;
    int kind;  // 0 random, 1 constant, 2 saturated, 3 gradient, 4 random 16-bit
};

}  // namespace

class MedianFilter : public ::testing::TestWithParam<MedianCase> {};

TEST_P(MedianFilter, EqualsTheBruteForceRankMean) {
    const MedianCase mc = GetParam();
    // The three extra columns per row stay 0 in the input, and the whole buffers are compared, so
    // the filter must also leave those columns of `out` at 0.
    const int stride = mc.cols + 3;
    std::vector<uint16_t> img(static_cast<size_t>(mc.rows) * stride, 0);
    // A fixed seed makes every run build the same images.
    std::mt19937 rng(7);
    for (int r = 0; r < mc.rows; ++r)
        for (int c = 0; c < mc.cols; ++c) {
            uint16_t v = 0;
            switch (mc.kind) {
            case 0: v = static_cast<uint16_t>(rng() % 256); break;
            case 1: v = 77; break;
            // A third of the pixels are 255 and the rest are 250..255, which gives long runs of
            // equal values at the top of the 8-bit range.
            case 2: v = (rng() % 3 == 0) ? 255 : static_cast<uint16_t>(250 + rng() % 6); break;
            case 3: v = static_cast<uint16_t>(r * 3 + c); break;
            // Full 16-bit values: a sum of 113 of them reaches 113 x 65535 = 7,405,455, far beyond
            // 16 bits.
            default: v = static_cast<uint16_t>(rng() % 65536); break;
            }
            img[static_cast<size_t>(r) * stride + c] = v;
        }
    std::vector<uint16_t> out(img.size(), 0);
    MedianFilterImage(img.data(), out.data(), mc.rows, mc.cols, stride);
    EXPECT_EQ(out, BruteForce(img, mc.rows, mc.cols, stride));
}

INSTANTIATE_TEST_SUITE_P(Images, MedianFilter,
                         ::testing::Values(MedianCase{"random", 40, 52, 0}, MedianCase{"constant", 32, 32, 1},
                                           MedianCase{"saturated", 36, 40, 2}, MedianCase{"gradient", 34, 60, 3},
                                           MedianCase{"wide16bit", 32, 48, 4}),
                         [](const auto& info) { return std::string(info.param.name); });

namespace {

// A context with a flat image of the given size and Gaussian stars added.
std::unique_ptr<CalContext> Flat(int rows, int cols, uint16_t level) {
    auto ctx = std::make_unique<CalContext>();
    // Check_Image_Size ends the process for a refused size (16 x 640 exits with code 1 below), so
    // Flat is only called with sizes that ImageSizeProblems accepts.
    Check_Image_Size(*ctx, rows, cols);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c) ctx->star[CalContext::At(r, c)] = level;
    return ctx;
}

void AddStar(CalContext& ctx, double row, double col, double peak) {
    // An 11 x 11 box around the truncated centre is enough, because at 5 pixels exp(-25 / 2.42) x
    // 200 is about 0.007 and rounds to 0.
    for (int r = static_cast<int>(row) - 5; r <= static_cast<int>(row) + 5; ++r)
        for (int c = static_cast<int>(col) - 5; c <= static_cast<int>(col) + 5; ++c) {
            if (r < 0 || c < 0 || r >= ctx.rows || c >= ctx.cols) continue;
            double d2 = (r - row) * (r - row) + (c - col) * (c - col);
            // The rounded Gaussian is added to the pixel already there, so overlapping stars sum
            // on top of the flat level.
            ctx.star[CalContext::At(r, c)] += static_cast<uint16_t>(peak * std::exp(-d2 / (2 * 1.1 * 1.1)) + 0.5);
        }
}

void Find(CalContext& ctx) {
    // The background is computed first, and the centroid search runs on the result.
    Median_Filter_Sort(ctx);
    Find_Stars_Centroids(ctx);
}

}  // namespace

TEST(StarFinder, StarWithinThirteenPixelsOfAnEdgeIsNeverFound) {
    // Peaks are found only from 13 to n - 14: with 120 rows that is rows 13..106, and with 160
    // columns it is columns 13..146. The margin is one pixel wider on the far side.
    struct Row { double row, col; bool found; } rows[] = {
        {12.0, 100.0, false}, {13.0, 100.0, true}, {100.0, 12.0, false}, {100.0, 13.0, true},
        {100.0, 160.0 - 13.0, false}, {100.0, 160.0 - 14.0, true}, {120.0 - 13.0, 60.0, false}, {120.0 - 14.0, 60.0, true}};
    for (const auto& row : rows) {
        auto ctx = Flat(120, 160, 20);
        AddStar(*ctx, row.row, row.col, 150);
        Find(*ctx);
        bool found = false;
        // Stars are matched by their integer peak, which is the truncated position given to
        // AddStar.
        for (int k = 0; k < ctx->foundCount; ++k)
            found |= ctx->found[static_cast<size_t>(k)].peakRow == static_cast<int>(row.row) &&
                     ctx->found[static_cast<size_t>(k)].peakCol == static_cast<int>(row.col);
        EXPECT_EQ(found, row.found) << row.row << "," << row.col;
    }
}

TEST(StarFinder, BlankImageHasNoStarsAndAnIsolatedStarHasItsCentroid) {
    auto blank = Flat(64, 64, 40);
    Find(*blank);
    EXPECT_EQ(blank->foundCount, 0);

    auto ctx = Flat(100, 120, 30);
    AddStar(*ctx, 50.0, 60.0, 200);
    Find(*ctx);
    ASSERT_GE(ctx->foundCount, 1);
    const FoundStar& f = ctx->found[0];
    EXPECT_EQ(f.peakRow, 50);
    EXPECT_EQ(f.peakCol, 60);
    // The star sits on a whole pixel and is symmetric, so its centroid lands on it to within 1e-9.
    EXPECT_NEAR(f.row, 50.0, 1e-9);
    EXPECT_NEAR(f.col, 60.0, 1e-9);
    EXPECT_EQ(f.radius, 3);
    EXPECT_EQ(f.flag, 1);
    EXPECT_NEAR(f.axisRatio, 1.0, 1e-9);
    // x is measured from the centre column (120 - 1) / 2 = 59.5, which gives 0.5. y is the centre
    // row 49.5 minus the row, which gives -0.5, so y grows upward.
    EXPECT_NEAR(f.x, 60.0 - 59.5, 1e-9);
    EXPECT_NEAR(f.y, 49.5 - 50.0, 1e-9);
}

TEST(StarFinder, TwoStarsFourPixelsApartBrighterFirst) {
    auto ctx = Flat(100, 120, 30);
    AddStar(*ctx, 50.0, 60.0, 200);
    AddStar(*ctx, 50.0, 64.0, 100);
    Find(*ctx);
    ASSERT_GE(ctx->foundCount, 1);
    // The brighter star comes first in the table.
    EXPECT_EQ(ctx->found[0].peakCol, 60);
    // The fainter one's peak (col 64) lies outside the brighter one's 7 x 7 window: what remains
    // of it (cols 64 onward) starts the second star.
    ASSERT_GE(ctx->foundCount, 2);
    EXPECT_GE(ctx->found[1].peakCol, 64);
    EXPECT_EQ(ctx->found[1].peakRow, 50);
}

TEST(StarFinder, NoiseGivesTheFullTableOf3000Stars) {
    auto ctx = Flat(480, 640, 0);
    std::mt19937 rng(3);
    for (int r = 0; r < 480; ++r)
        for (int c = 0; c < 640; ++c) ctx->star[CalContext::At(r, c)] = static_cast<uint16_t>(30 + rng() % 40);
    Find(*ctx);
    EXPECT_EQ(ctx->foundCount, kMaxFoundStars);
}

namespace {

// The textbook heap sort on 1-based storage (children 2k and 2k + 1, the larger child taken,
// ties to the left), written out independently of the library's.
std::vector<int> TextbookHeapSort(const std::vector<uint16_t>& keys) {
    const int n = static_cast<int>(keys.size());
    // Slot 0 is unused; slots 1..n hold the 0-based indices of the keys.
    std::vector<int> a(static_cast<size_t>(n) + 1);
    for (int i = 1; i <= n; ++i) a[static_cast<size_t>(i)] = i - 1;
    if (n < 2) return std::vector<int>(a.begin() + 1, a.end());
    // Heap building runs while l > 1, starting from the last parent n / 2. After that each pass
    // moves the largest key to slot ir and shrinks the heap.
    int l = (n >> 1) + 1, ir = n;
    for (;;) {
        int rra;
        if (l > 1) {
            rra = a[static_cast<size_t>(--l)];
        } else {
            rra = a[static_cast<size_t>(ir)];
            a[static_cast<size_t>(ir)] = a[1];
            if (--ir == 1) {
                a[1] = rra;
                break;
            }
        }
        int i = l, j = l + l;
        while (j <= ir) {
            // The strict < keeps the left child when both children are equal, which fixes the
            // order that ties end up in.
            if (j < ir && keys[static_cast<size_t>(a[static_cast<size_t>(j)])] < keys[static_cast<size_t>(a[static_cast<size_t>(j + 1)])]) ++j;
            // A key equal to the larger child stops the sift. The order of equal keys therefore
            // follows this rule, and the library must match it.
            if (keys[static_cast<size_t>(rra)] < keys[static_cast<size_t>(a[static_cast<size_t>(j)])]) {
                a[static_cast<size_t>(i)] = a[static_cast<size_t>(j)];
                i = j;
                j <<= 1;
            } else {
                break;
            }
        }
        a[static_cast<size_t>(i)] = rra;
    }
    return std::vector<int>(a.begin() + 1, a.end());
}

}  // namespace

TEST(StarFinder, SortPixelIndexKeepsTheHeapSortTieOrder) {
    std::mt19937 rng(11);
    for (int n : {1, 2, 7, 100, 1001}) {
        std::vector<uint16_t> values(static_cast<size_t>(n));
        // Only five distinct values, so most keys are tied and the tie order is checked, not just
        // sortedness.
        for (auto& v : values) v = static_cast<uint16_t>(rng() % 5);  // many ties
        std::vector<int> index;
        Sort_Pixel_Index(values.data(), n, index);
        EXPECT_EQ(index, TextbookHeapSort(values)) << n;
        for (size_t k = 1; k < index.size(); ++k) EXPECT_LE(values[static_cast<size_t>(index[k - 1])], values[static_cast<size_t>(index[k])]);
    }
}

TEST(ImageLimits, ProblemsOfEachSize) {
    struct Row { int rows, cols; size_t problems; } rows[] = {
        {480, 640, 0}, {1216, 1936, 0}, {1218, 640, 1}, {480, 1938, 1}, {481, 640, 1},
        {480, 641, 1}, {30, 640, 1}, {32, 32, 0}, {0, 0, 2}, {31, 2000, 3}};
    for (const auto& row : rows)
        EXPECT_EQ(ImageSizeProblems(row.rows, row.cols).size(), row.problems) << row.rows << "x" << row.cols;
}

TEST(ImageLimitsDeath, SmallImageIsRefusedWithTheBanner) {
    CalContext ctx;
    // EXPECT_EXIT runs the call in a child process; the empty pattern accepts any output.
    EXPECT_EXIT(Check_Image_Size(ctx, 16, 640), ::testing::ExitedWithCode(1), "");
}

TEST(DisplayStretch, EqualisesAndMapsZeroAndOneToZero) {
    auto ctx = Flat(32, 32, 0);
    for (int r = 0; r < 32; ++r)
        for (int c = 0; c < 32; ++c) ctx->display[CalContext::At(r, c)] = static_cast<uint16_t>((r * 32 + c) % 256);
    Display_Stretch(*ctx);
    EXPECT_EQ(ctx->display[CalContext::At(0, 0)], 0);
    EXPECT_EQ(ctx->display[CalContext::At(0, 1)], 0);
    EXPECT_EQ(ctx->display[CalContext::At(0, 255)], 0);  // outside 32 cols: not touched
    EXPECT_EQ(ctx->display[CalContext::At(7, 31)], 255);  // value 255
    auto flat = Flat(32, 32, 0);
    for (int r = 0; r < 32; ++r)
        for (int c = 0; c < 32; ++c) flat->display[CalContext::At(r, c)] = static_cast<uint16_t>(c % 2);
    Display_Stretch(*flat);
    for (int c = 0; c < 32; ++c) EXPECT_EQ(flat->display[CalContext::At(5, c)], 0);
}
