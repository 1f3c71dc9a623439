// The confirmation windows' arithmetic: layout by image width, contrast table, level keys and
// the track line mask.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "lib/confirmation/contrast.h"
#include "lib/confirmation/layout.h"
#include "lib/confirmation/levels.h"
#include "lib/confirmation/line_mask.h"
#include "lib/confirmation/reduce.h"

using confirmation::Place;

TEST(ConfirmationLayout, WindowsByImageWidth) {
    const struct {
        int rows, cols, dw, dh;
        int reduction;
        Place playback, blank, maxPixel, commands, radiants;
    } cases[] = {
        {480, 640, 1920, 1080, 1, {640, 480, 0, 0}, {1280, 825, 640, 0}, {640, 480, 1270, 0},
         {320, 320, 0, 505}, {320, 320, 320, 505}},
        {600, 800, 1920, 1080, 1, {800, 600, 0, 0}, {1120, 1025, 800, 0}, {800, 600, 1110, 0},
         {320, 320, 0, 625}, {320, 320, 320, 625}},
        {600, 801, 1920, 1080, 2, {400, 300, 0, 0}, {1520, 645, 801, 0}, {400, 300, 1510, 0},
         {320, 320, 0, 325}, {320, 320, 320, 325}},
        {1200, 1600, 1920, 1080, 2, {800, 600, 0, 0}, {1120, 945, 1600, 0}, {800, 600, 1110, 0},
         {320, 320, 0, 625}, {320, 320, 320, 625}},
        {1200, 1601, 1920, 1080, 3, {533, 400, 0, 0}, {1387, 745, 533, 0}, {533, 400, 1377, 0},
         {320, 320, 0, 425}, {320, 320, 320, 425}},
        // A narrow desktop: the maximum-pixel window goes beside the playback.
        {480, 640, 1024, 768, 1, {640, 480, 0, 0}, {384, 825, 640, 0}, {640, 480, 640, 0},
         {320, 320, 0, 505}, {320, 320, 320, 505}},
        {600, 1000, 800, 600, 2, {500, 300, 0, 0}, {300, 645, 1000, 0}, {500, 300, 500, 0},
         {320, 320, 0, 325}, {320, 320, 320, 325}},
        {1200, 3000, 1920, 1080, 3, {1000, 400, 0, 0}, {920, 745, 1000, 0}, {1000, 400, 1000, 0},
         {320, 320, 0, 425}, {320, 320, 320, 425}},
    };
    for (const auto& c : cases) {
        const confirmation::WindowLayout l =
            confirmation::ConfirmationLayout(c.rows, c.cols, c.dw, c.dh);
        SCOPED_TRACE(std::to_string(c.cols) + " cols on " + std::to_string(c.dw));
        EXPECT_EQ(l.reduction, c.reduction);
        EXPECT_EQ(l.fullRes, (Place{c.cols, c.rows, 0, 0}));
        EXPECT_EQ(l.playback, c.playback);
        EXPECT_EQ(l.blank, c.blank);
        EXPECT_EQ(l.maxPixel, c.maxPixel);
        EXPECT_EQ(l.commands, c.commands);
        EXPECT_EQ(l.radiants, c.radiants);
    }
}

TEST(ConfirmationContrast, TableFromWhiteAndBlackLevels) {
    const confirmation::ContrastTable identity = confirmation::BuildContrast(255, 0);
    for (int i = 0; i < 256; ++i) EXPECT_EQ(identity[i], i);
    EXPECT_EQ(confirmation::IdentityContrast(), identity);
    const confirmation::ContrastTable t = confirmation::BuildContrast(271, 8);
    EXPECT_EQ(t[0], 0);    // negative: 0
    EXPECT_EQ(t[8], 0);
    EXPECT_EQ(t[9], 1);    // (9 x 271 - 8 x 271) / 247 = 1.09 -> 1
    EXPECT_EQ(t[100], 100);  // 92 x 271 / 247 = 100.9 -> 100
    EXPECT_EQ(t[240], 254);  // 232 x 271 / 247 = 254.5 -> 254
    EXPECT_EQ(t[241], 255);  // above 255: 255
    const confirmation::ContrastTable negativeBlack = confirmation::BuildContrast(255, -8);
    EXPECT_EQ(negativeBlack[0], 7);  // (0 + 8 x 255) / 263 = 7.7 -> 7
}

TEST(ConfirmationLevels, KeysAndTheirBounds) {
    int32_t white = 255, black = 0;
    EXPECT_TRUE(confirmation::ApplyLevelKey('b', white, black));
    EXPECT_EQ(white, 271);
    for (int k = 0; k < 30; ++k) confirmation::ApplyLevelKey(2, white, black);
    EXPECT_EQ(white, 64);  // Ctrl-B stops at 64
    EXPECT_TRUE(confirmation::ApplyLevelKey('B', white, black));
    EXPECT_EQ(white, 80);  // B has no upper bound
    for (int k = 0; k < 100; ++k) confirmation::ApplyLevelKey('N', white, black);
    EXPECT_EQ(black, 240);  // N stops at 240
    for (int k = 0; k < 70; ++k) confirmation::ApplyLevelKey(14, white, black);
    EXPECT_EQ(black, -40);  // Ctrl-N has no lower bound
    EXPECT_FALSE(confirmation::ApplyLevelKey('x', white, black));
    EXPECT_FALSE(confirmation::ApplyLevelKey(13, white, black));
}

TEST(ConfirmationLineMask, VerticalLineThroughTheCentre) {
    // Phi 0, Rho 0 on 480 x 640, track on rows 100..200: the line stands at column 321
    // ((640 + 1) / 2 + 0.5, truncated); band 300..342 on every row, edges on rows 37..263.
    const confirmation::TrackLineMask m =
        confirmation::BuildTrackLineMask(0.0, 0.0, 100, 320, 200, 320, 480, 640);
    ASSERT_EQ(m.bandIndex.size(), 480u * 43u);
    EXPECT_EQ(*std::min_element(m.bandCols.begin(), m.bandCols.end()), 300);
    EXPECT_EQ(*std::max_element(m.bandCols.begin(), m.bandCols.end()), 342);
    for (size_t k = 0; k < m.bandIndex.size(); ++k)
        ASSERT_EQ(m.bandIndex[k], m.bandRows[k] * 640 + m.bandCols[k]);
    ASSERT_EQ(m.edges.size(), 2u * (263 - 37 + 1));
    for (size_t k = 0; k < m.edges.size(); k += 2) {
        const int row = 37 + static_cast<int>(k / 2);
        EXPECT_EQ(m.edges[k], row * 640 + 300);      // lower end first
        EXPECT_EQ(m.edges[k + 1], row * 640 + 342);  // then upper
    }
}

TEST(ConfirmationLineMask, TruncationNearlyFlatLinesAndEdgesOutside) {
    // Phi 90: a horizontal line, row per column: f + 0.5 + ((i - g) cos a - Rho) / sin a.
    const confirmation::TrackLineMask flat =
        confirmation::BuildTrackLineMask(-50.3, 90.0, 290, 10, 290, 600, 480, 640);
    std::set<int> rows(flat.bandRows.begin(), flat.bandRows.end());
    // Row 240.5 + 0.5 + 50.3 = 291.3, truncated to 291 over the whole width: 270..312.
    EXPECT_EQ(*rows.begin(), 270);
    EXPECT_EQ(*rows.rbegin(), 312);
    // Phi 180: sin a is about 1e-12, the line lies ~1e14 pixels away: no band, no crash.
    const confirmation::TrackLineMask far =
        confirmation::BuildTrackLineMask(10.0, 180.0, 100, 100, 200, 200, 480, 640);
    EXPECT_TRUE(far.bandIndex.empty());
    EXPECT_TRUE(far.edges.empty());
    // A line near the left edge: columns below 0 are no band and no edge.
    const confirmation::TrackLineMask left =
        confirmation::BuildTrackLineMask(-315.0, 0.0, 0, 5, 479, 5, 480, 640);
    EXPECT_EQ(*std::min_element(left.bandCols.begin(), left.bandCols.end()), 0);
    EXPECT_EQ(left.edges.size(), 480u);  // upper edges only
}

TEST(ConfirmationReduce, LargestOfEachBlockThroughTheTable) {
    std::vector<uint8_t> plane(6 * 7, 1);
    plane[0 * 7 + 1] = 50;
    plane[3 * 7 + 4] = 200;
    plane[5 * 7 + 6] = 99;  // beyond the last whole block column: left out
    std::vector<uint8_t> reduced;
    confirmation::ReducePlane(plane.data(), 6, 7, 2, confirmation::BuildContrast(255, 0), reduced);
    ASSERT_EQ(reduced.size(), 3u * 3u);
    EXPECT_EQ(reduced[0], 50);
    EXPECT_EQ(reduced[1 * 3 + 2], 200);
    EXPECT_EQ(reduced[2 * 3 + 2], 1);
}
