// The extracts' block arithmetic as tables: the join rule over one pixel, the re-base, the block
// search and the difference image.
#include <gtest/gtest.h>

#include <vector>

#include "lib/extract/extract_blocks.h"

using common::ff::FFcompressionState;

namespace {

using namespace extract;

// Each case gives A's and B's maximum and its frame in an 8-frame block and the split k; for
// example, "A only" has A's frame 5 at or after k = 3 and B's frame 4 past m = 2, so it keeps 90
// at frame 5 - 3 = 2.
TEST(ExtractJoin, TakesTheMaximumThatFallsInTheJoinedBlock) {
    struct Case {
        const char* what;
        uint8_t maxA, frameA, maxB, frameB;
        int k;
        uint8_t maximum, frame;
    };
    // N = 8; with k = 3 the joined block is A's frames 3..7 then B's frames 0..2 (m = 2).
    const std::vector<Case> cases = {
        {"A only", 90, 5, 80, 4, 3, 90, 2},
        {"B only", 90, 1, 80, 1, 3, 80, 6},
        {"both, A larger", 200, 4, 100, 0, 3, 200, 1},
        {"both, B larger", 100, 4, 200, 2, 3, 200, 7},
        {"both equal: B", 150, 7, 150, 0, 3, 150, 5},
        {"neither: the joined mean at N - 1", 90, 2, 80, 5, 3, 33, 7},
        {"k = N: all of B", 90, 7, 80, 6, 8, 80, 6},
        {"k = 0 (the rule; the programs take A alone)", 90, 7, 95, 6, 0, 95, 6},
    };
    for (const Case& c : cases) {
        // 33 is the joined mean used when neither maximum falls in the joined block, and 8 is the
        // block length N.
        const JoinedPixel p = JoinPixel(c.maxA, c.frameA, c.maxB, c.frameB, 33, c.k, 8);
        EXPECT_EQ(p.maximum, c.maximum) << c.what;
        EXPECT_EQ(p.frame, c.frame) << c.what;
    }
}

TEST(ExtractRebase, ShiftsFramesSoTheFirstPointIsFrame10) {
    struct Case {
        long first;
        std::vector<uint8_t> before, after;
        int32_t firstFrame;
    };
    // Rebase shifts frames by first - 10, modulo 256. With 40, 0 goes to 226 and firstFrame 100
    // becomes 130. With 3 the shift is -7, so 250 wraps to 1 and firstFrame becomes 93. With 10
    // nothing changes.
    for (const Case& c : std::vector<Case>{{40, {40, 0, 255, 29}, {10, 226, 225, 255}, 130},
                                          {10, {40, 0, 255, 29}, {40, 0, 255, 29}, 100},
                                          {3, {40, 0, 255, 250}, {47, 7, 6, 1}, 93}}) {
        FFcompressionState record;
        std::vector<uint8_t> frames = c.before;
        record.rows = 2;
        record.cols = 2;
        record.maxframe = frames.data();
        record.firstFrame = 100;
        Rebase(record, c.first);
        EXPECT_EQ(frames, c.after) << c.first;
        EXPECT_EQ(record.firstFrame, c.firstFrame) << c.first;
        record.maxframe = nullptr;
    }
}

TEST(ExtractBlocks, FindsTheBlockHoldingTheMomentAndTheNext) {
    const double D = 0.001;
    std::vector<BlockEntry> table = {{"", "", 2, 10.0}, {"", "", 2, 10.001}, {"", "", 3, 10.0}, {"", "", 2, 10.002}};
    struct Case {
        int32_t camera;
        double T;
        std::optional<size_t> a, b;
    };
    // Entries are searched by camera and moment with block span D. At T = 10.0015, camera 2's
    // block at 10.001 holds it and the next is index 3, because camera 3's entry at index 2 is
    // skipped. At 9.9995 only a next block exists.
    for (const Case& c : std::vector<Case>{{2, 10.0005, 0, 1}, {2, 10.0015, 1, 3}, {2, 10.0025, 3, std::nullopt},
                                          {2, 9.9995, std::nullopt, 0}, {3, 10.0005, 2, std::nullopt},
                                          {4, 10.0005, std::nullopt, std::nullopt}}) {
        const BlockPair pair = FindBlocks(table, c.camera, c.T, D);
        EXPECT_EQ(pair.a, c.a) << c.camera << " " << c.T;
        EXPECT_EQ(pair.b, c.b) << c.camera << " " << c.T;
    }
}

TEST(ExtractDifference, SubtractsTheMedianAndStretches) {
    // d = 0, 0, 2, 10 over four pixels: the median is the level where the count passes 2: 2.
    const std::vector<uint8_t> max{10, 5, 22, 30}, ave{10, 9, 20, 20};
    std::vector<uint8_t> sheet(4 * 6, 77);
    // The 2 x 2 image is pasted into a sheet 6 bytes wide at row 1, column 3. The differences 0,
    // 0, 2 and 10 come out as 18, 18, 24 and 48, and every other byte keeps 77.
    PasteDifferenceImage(max.data(), ave.data(), 2, 2, sheet.data(), 6, 1, 3);
    const std::vector<uint8_t> want{77, 77, 77, 77, 77, 77,  //
                                    77, 77, 77, 18, 18, 77,  //
                                    77, 77, 77, 24, 48, 77,  //
                                    77, 77, 77, 77, 77, 77};
    EXPECT_EQ(sheet, want);
}

}  // namespace
