// The 4 x 4 field-aware decimation and the mosaic tiles against brute-force references.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>

#include "lib/capture/decimation.h"
#include "lib/capture_display/mosaic_tiles.h"

namespace {

// A reproducible frame of random bytes: the same seed gives the same frame, so a failing size and
// pattern can be repeated.
std::vector<uint8_t> RandomFrame(int rows, int cols, unsigned seed) {
    std::mt19937 random(seed);
    std::vector<uint8_t> frame(static_cast<size_t>(rows) * cols);
    for (auto& v : frame) v = static_cast<uint8_t>(random() & 0xFF);
    return frame;
}

// Straight from the definition: the 16 samples of the output pixel, sorted, the four largest
// averaged and truncated.
std::vector<uint8_t> ReferenceDecimation(const std::vector<uint8_t>& frame, int rows, int cols) {
    // Output rows come out one after another, each holding cols / 4 pixels.
    std::vector<uint8_t> out;
    // Each 8-row band gives two output rows, one per field, and rows after the last full band are
    // dropped: 13 rows give 2 output rows.
    for (int orow = 0; orow < (rows / 8) * 2; ++orow) {
        // Even output rows take the band's even rows and odd output rows its odd rows.
        int band = orow / 2, field = orow % 2;
        for (int j = 0; j < cols / 4; ++j) {
            std::vector<int> samples;
            for (int r = 0; r < 4; ++r)
                for (int c = 0; c < 4; ++c) samples.push_back(frame[(8 * band + field + 2 * r) * cols + 4 * j + c]);
            std::sort(samples.begin(), samples.end(), std::greater<int>());
            // Integer division truncates: 255, 255, 255, 254 give 1019 / 4 = 254.
            out.push_back(static_cast<uint8_t>((samples[0] + samples[1] + samples[2] + samples[3]) / 4));
        }
    }
    return out;
}

}  // namespace

// Covers every frame size of the grabbers, plus 13 x 10 and 8 x 5, whose row and column counts are
// not multiples of 8 and 4.
TEST(DecimationTest, MatchesTheReferenceForEveryFrameSizeOfTheGrabbers) {
    struct Size {
        int rows, cols;
    } sizes[] = {{480, 720}, {240, 352}, {480, 640}, {480, 704}, {576, 720}, {288, 352}, {576, 704}, {13, 10}, {8, 4 + 1}};
    unsigned seed = 1;
    for (const Size& s : sizes) {
        capture::DecimationRecord record;
        std::string message;
        // One initialisation per size; the same record is then reused for three frames of that
        // size.
        ASSERT_EQ(capture::DecimateInitialization(s.rows, s.cols, &record, &message), capture::kDecimationDone)
            << s.rows << "x" << s.cols << " " << message;
        EXPECT_EQ(record.outRows, (s.rows / 8) * 2);
        EXPECT_EQ(record.outCols, s.cols / 4);
        // When the row count is a multiple of 8, the two rows per band come to exactly a quarter
        // of the rows.
        if (s.rows % 8 == 0) {
            EXPECT_EQ(record.outRows, s.rows / 4);
        }
        // Pattern 0 is random, 1 is all 255 and 2 is all 0; the extremes check that averaging
        // neither overflows nor rounds up.
        for (int pattern = 0; pattern < 3; ++pattern) {
            std::vector<uint8_t> frame = RandomFrame(s.rows, s.cols, seed++);
            if (pattern == 1) std::fill(frame.begin(), frame.end(), 255);
            if (pattern == 2) std::fill(frame.begin(), frame.end(), 0);
            ASSERT_EQ(capture::DecimateNxNviaMeanN(frame.data(), &record), capture::kDecimationDone);
            EXPECT_EQ(record.array, ReferenceDecimation(frame, s.rows, s.cols)) << s.rows << "x" << s.cols << " " << pattern;
        }
    }
}

// A 16 x 8 frame gives 4 x 2 output pixels.
TEST(DecimationTest, FieldsStayApart) {
    // Even rows bright, odd rows dark: even output rows bright, odd ones dark.
    const int rows = 16, cols = 8;
    std::vector<uint8_t> frame(rows * cols);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c) frame[r * cols + c] = r % 2 == 0 ? 200 : 10;
    capture::DecimationRecord record;
    std::string message;
    ASSERT_EQ(capture::DecimateInitialization(rows, cols, &record, &message), 0);
    ASSERT_EQ(capture::DecimateNxNviaMeanN(frame.data(), &record), 0);
    // Output rows alternate bright and dark by field: rows 0 and 2 come from even rows (200), rows
    // 1 and 3 from odd rows (10).
    EXPECT_EQ(record.array, (std::vector<uint8_t>{200, 200, 10, 10, 200, 200, 10, 10}));
}

// Each refused size returns kDecimationBadSize, a message containing the given text, and an empty
// output array.
TEST(DecimationTest, SizesThatCannotBeDecimatedAreRefusedWithTheirMessage) {
    struct Row {
        int rows, cols, code;
        const char* text;
    } rows[] = {
        {0, 640, capture::kDecimationBadSize, "image 0 x 640 rows or columns size must be positive integers"},
        {480, -1, capture::kDecimationBadSize, "image 480 x -1 rows"},
        {4, 640, capture::kDecimationBadSize, "ndecim = 4 must be >0 and less than the image dimensions"},
        {480, 3, capture::kDecimationBadSize, "ndecim = 4"},
    };
    // A fresh record and message for each row, so an empty array proves that the refusal allocated
    // nothing.
    for (const Row& r : rows) {
        capture::DecimationRecord record;
        std::string message;
        EXPECT_EQ(capture::DecimateInitialization(r.rows, r.cols, &record, &message), r.code);
        EXPECT_NE(message.find(r.text), std::string::npos) << message;
        EXPECT_TRUE(record.array.empty());
    }
}

// UpdateMosaicTile against a per-pixel reference: one channel's tile changes and every tile's
// border is redrawn.
TEST(MosaicTilesTest, TilesGridAndSelectionMatchTheReference) {
    struct Row {
        capture::MosaicLayout layout;
        int channel, selected;
    } rows[] = {
        {capture::EightTileMosaic(240, 352), 0, 0}, {capture::EightTileMosaic(240, 352), 5, 3},
        {capture::EightTileMosaic(480, 720), 7, 7}, {capture::SixteenTileMosaic(480, 640), 3, 12},
        {capture::SixteenTileMosaic(480, 640), 15, 0}, {capture::SixteenTileMosaic(480, 640), 16, 1},
    };
    unsigned seed = 7;
    for (const Row& r : rows) {
        const capture::MosaicLayout& L = r.layout;
        std::vector<uint8_t> frame = RandomFrame(L.frameRows, L.frameCols, seed++);
        // Filled with 77, so any pixel the update leaves alone is still 77.
        std::vector<uint8_t> mosaic(static_cast<size_t>(L.Rows()) * L.Cols(), 77);
        capture::UpdateMosaicTile(L, r.channel, frame.data(), r.selected, mosaic.data());
        // Tiles are a quarter of the frame each way: 240 x 352 gives tiles of 60 x 88.
        const int tr = L.frameRows / 4, tc = L.frameCols / 4;
        for (int y = 0; y < L.Rows(); ++y) {
            for (int x = 0; x < L.Cols(); ++x) {
                int tileRow = y / tr, tileCol = x / tc, i = y % tr, j = x % tc;
                // Tiles are numbered row by row, L.across tiles to a row.
                int tile = tileRow * L.across + tileCol;
                bool edge = i == 0 || i == tr - 1 || j == 0 || j == tc - 1;
                int expected = 77;
                // Inside the channel's tile, pixel (i, j) is frame sample (4i, 4j).
                if (tile == r.channel) expected = frame[(4 * i) * L.frameCols + 4 * j];
                // Every tile's border pixels are 255 for the selected tile and 0 for the others,
                // overriding the sample and the 77.
                if (edge) expected = tile == r.selected ? 255 : 0;
                ASSERT_EQ(mosaic[y * L.Cols() + x], expected) << "channel " << r.channel << " at " << y << "," << x;
            }
        }
    }
    // 720 / 4 = 180 columns per tile, so 360 columns make two tiles across; 480 rows make four
    // tiles of 120 down.
    EXPECT_EQ(capture::EightTileMosaic(480, 720).Cols(), 360);
    EXPECT_EQ(capture::EightTileMosaic(480, 720).Rows(), 480);
    // 640 / 4 = 160 columns per tile, so four tiles across.
    EXPECT_EQ(capture::SixteenTileMosaic(480, 640).Cols(), 640);
}
