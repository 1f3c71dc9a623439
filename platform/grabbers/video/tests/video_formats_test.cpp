// The fixed meanings of the settings' video lines: the format table, the grey level of a
// limited-range device and the kit's swap and flip switches, against brute-force references.
#include <gtest/gtest.h>

#include <linux/videodev2.h>

#include <vector>

#include "platform/grabbers/video/video_formats.h"

using namespace grabbers::video;

// Spot checks over all three families and both line counts; -1 and 18 lie just outside 0..17 and
// must give null.
TEST(VideoFormats, TableNamesTheStandardOfEachIndex) {
    const struct {
        int index;
        v4l2_std_id standard;
        bool lines525;
    } cases[] = {{0, V4L2_STD_NTSC_M, true},   {1, V4L2_STD_PAL_B, false}, {3, V4L2_STD_PAL_G, false},
                 {6, V4L2_STD_PAL_M, true},    {15, V4L2_STD_SECAM_L, false}, {16, V4L2_STD_NTSC_M_JP, true},
                 {17, V4L2_STD_NTSC_443, true}};
    for (const auto& c : cases) {
        const VideoFormatEntry* f = FindVideoFormat(c.index);
        ASSERT_NE(f, nullptr) << c.index;
        EXPECT_EQ(f->v4l2Standard, c.standard) << c.index;
        EXPECT_EQ(Is525LineFormat(c.index), c.lines525) << c.index;
    }
    EXPECT_EQ(FindVideoFormat(-1), nullptr);
    EXPECT_EQ(FindVideoFormat(18), nullptr);
}

TEST(VideoFormats, LimitedRangeLumaSpreadsOverTheFullGreyScale) {
    const struct {
        int luma;
        int grey;
    } cases[] = {{0, 0}, {15, 0}, {16, 0}, {17, 1}, {125, 127}, {126, 128}, {234, 254}, {235, 255}, {255, 255}};
    for (const auto& c : cases) EXPECT_EQ(LimitedRangeGrey(c.luma), c.grey) << c.luma;
    // A grey pixel (no colour) converts to three equal bytes of that grey level.
    for (int y = 0; y < 256; ++y) {
        uint8_t bgr[3];
        // Chroma of 128 means no colour difference.
        YuvToBgr(y, 128, 128, bgr);
        EXPECT_EQ(bgr[0], LimitedRangeGrey(y));
        EXPECT_EQ(bgr[1], LimitedRangeGrey(y));
        EXPECT_EQ(bgr[2], LimitedRangeGrey(y));
    }
}

// Checks CopyPixels against a byte-by-byte reference for all four combinations of the two
// switches.
TEST(VideoFormats, SwapAndFlipMatchTheirDefinition) {
    const int w = 5, h = 3;
    std::vector<uint8_t> src(w * h * 3);
    // Byte i holds i*7+1 mod 256, so neighbouring bytes and pixels differ and any wrong row or
    // byte order shows.
    for (size_t i = 0; i < src.size(); ++i) src[i] = static_cast<uint8_t>(i * 7 + 1);
    for (bool swap : {false, true}) {
        for (bool flip : {false, true}) {
            std::vector<uint8_t> out(src.size());
            CopyPixels(src.data(), w, h, out.data(), swap, flip);
            for (int r = 0; r < h; ++r)
                for (int c = 0; c < w; ++c)
                    for (int b = 0; b < 3; ++b) {
                        // The source is top-down: flip on keeps row r, flip off reads from the
                        // bottom, and swap reverses the three bytes of a pixel.
                        int fromRow = flip ? r : h - 1 - r;
                        int fromByte = swap ? 2 - b : b;
                        ASSERT_EQ(out[(r * w + c) * 3 + b], src[(fromRow * w + c) * 3 + fromByte])
                            << swap << flip << r << c << b;
                    }
        }
    }
}
