/*
 * Tests how text is stamped into a row-major 8-bit image: ImageTextSmallFont and
 * ImageTextLargeFont write each glyph's set bits at a given top row and left column, in grey 200
 * unless another value is given, and leave all other pixels as they were. The checks cover glyph
 * bits against given tables, the advance between glyphs, the character mapping, clipping, row
 * wrap-around, and the font tables themselves.
 */
#include "common/image/text_stamp.h"

#include <gtest/gtest.h>

#include <vector>

#include "common/image/fonts.h"

using common::image::ImageTextSmallFont;
using common::image::ImageTextLargeFont;

namespace {

// A test image of rows by cols bytes in row-major order, starting with every pixel at 0.
struct Image {
    int rows, cols;
    std::vector<uint8_t> pixels;
    Image(int r, int c) : rows(r), cols(c), pixels(static_cast<size_t>(r) * c, 0) {}
    uint8_t at(int r, int c) const { return pixels[static_cast<size_t>(r) * cols + c]; }
    // The mask of `width` pixels at (row, col): set pixels as bits, leftmost highest.
    int Mask(int row, int col, int width) const {
        int mask = 0;
        for (int c = 0; c < width; ++c) mask = mask << 1 | (at(row, col + c) != 0);
        return mask;
    }
};

}  // namespace

// Small glyphs are 5 pixels wide and 7 tall, each followed by a 2-pixel gap, so glyph g starts at
// column 2 + 7 g.
TEST(ImageTextSmallFont, StampsTheGivenGlyphsBitForBit) {
    const std::vector<std::vector<int>> given = {
        {4, 4, 4, 4, 4, 0, 4}, {14, 17, 17, 17, 17, 17, 14},
        {4, 12, 4, 4, 4, 4, 31}, {14, 17, 1, 2, 4, 8, 31}};
    Image image(20, 40);
    ImageTextSmallFont("!012", 3, 2, image.pixels.data(), image.rows, image.cols);
    for (size_t g = 0; g < given.size(); ++g) {
        const int left = 2 + 7 * static_cast<int>(g);
        for (int r = 0; r < 7; ++r) {
            EXPECT_EQ(image.Mask(3 + r, left, 5), given[g][r]) << "glyph " << g << " row " << r;
            EXPECT_EQ(image.Mask(3 + r, left + 5, 2), 0) << "gap after glyph " << g;
        }
    }
    int set = 0;
    for (uint8_t p : image.pixels) {
        if (p != 0) {
            EXPECT_EQ(p, 200);
        }
        set += p != 0;
    }
    // The total equals the set bits of the four given glyphs (the first has six), so nothing
    // outside them was written.
    EXPECT_EQ(set, 6 + 16 + 12 + 14);
}

TEST(ImageTextLargeFont, StampsTheGivenGlyphsBitForBit) {
    const int zero[11] = {60, 66, 129, 129, 129, 129, 129, 129, 129, 66, 60};
    const int one[11] = {8, 24, 40, 8, 8, 8, 8, 8, 8, 8, 62};
    Image image(30, 40);
    // Large glyphs are 8 wide and 11 tall with a 10-column advance, so the '1' starts at column
    // 30.
    ImageTextLargeFont("01", 4, 20, image.pixels.data(), image.rows, image.cols);
    for (int r = 0; r < 11; ++r) {
        EXPECT_EQ(image.Mask(4 + r, 20, 8), zero[r]) << "row " << r;
        EXPECT_EQ(image.Mask(4 + r, 30, 8), one[r]) << "row " << r;
    }
}

TEST(ImageTextLargeFont, ClockTextStaysInItsBox) {
    Image image(480, 640);
    ImageTextLargeFont("12:30", 120, 120, image.pixels.data(), image.rows, image.cols);
    int minRow = 1 << 30, maxRow = -1, minCol = 1 << 30, maxCol = -1;
    for (int r = 0; r < image.rows; ++r) {
        for (int c = 0; c < image.cols; ++c) {
            if (!image.at(r, c)) continue;
            EXPECT_EQ(image.at(r, c), 200);
            minRow = std::min(minRow, r), maxRow = std::max(maxRow, r);
            minCol = std::min(minCol, c), maxCol = std::max(maxCol, c);
        }
    }
    // Five characters from column 120 at a 10-column advance put the last glyph at columns 160 to
    // 167, and 11 rows from row 120 end at row 130.
    EXPECT_GE(minRow, 120);
    EXPECT_LE(maxRow, 130);
    EXPECT_GE(minCol, 120);
    EXPECT_LE(maxCol, 167);
    EXPECT_EQ(maxCol, 167);  // the last '0' reaches its right column
}

TEST(ImageTextSmallFont, LowerCaseStampsAsUpperCaseAndOtherCodesAsBlank) {
    Image lower(10, 60), upper(10, 60), odd(10, 60);
    ImageTextSmallFont("abcxyz", 1, 1, lower.pixels.data(), 10, 60);
    ImageTextSmallFont("ABCXYZ", 1, 1, upper.pixels.data(), 10, 60);
    // Lower case maps onto the upper-case glyphs pixel for pixel.
    EXPECT_EQ(lower.pixels, upper.pixels);
    // '`', DEL and bytes above 127 (UTF-8 here) all stamp the blank glyph.
    ImageTextSmallFont("`\x7F\xC3\xA9\x80\xFF\t", 1, 1, odd.pixels.data(), 10, 60);
    EXPECT_EQ(odd.pixels, std::vector<uint8_t>(600, 0));
}

TEST(ImageTextSmallFont, KeepsTheBackgroundAndTakesTheCallersGrey) {
    Image image(9, 9);
    std::fill(image.pixels.begin(), image.pixels.end(), 7);
    // The optional last argument replaces the 200 grey, and unset glyph bits leave the 7
    // background untouched.
    ImageTextSmallFont("1", 1, 1, image.pixels.data(), 9, 9, 255);
    EXPECT_EQ(image.at(1, 3), 255);  // top of the '1'
    EXPECT_EQ(image.at(1, 1), 7);
    EXPECT_EQ(image.at(0, 0), 7);
}

TEST(ImageTextSmallFont, ClipsAboveAndLeftOfTheImage) {
    // Stamped at (-3, -2), what remains equals the lower right part of the same text stamped
    // inside a larger image.
    Image clipped(12, 30), whole(15, 32);
    ImageTextSmallFont("82", -3, -2, clipped.pixels.data(), clipped.rows, clipped.cols);
    ImageTextSmallFont("82", 0, 0, whole.pixels.data(), whole.rows, whole.cols);
    for (int r = 0; r < clipped.rows; ++r) {
        for (int c = 0; c < clipped.cols; ++c) {
            EXPECT_EQ(clipped.at(r, c), whole.at(r + 3, c + 2)) << r << "," << c;
        }
    }
    Image far(5, 5);
    // Text lying entirely above and to the left of the image writes nothing.
    ImageTextSmallFont("###", -100, -100, far.pixels.data(), 5, 5);
    EXPECT_EQ(far.pixels, std::vector<uint8_t>(25, 0));
}

TEST(ImageTextSmallFont, TextPastTheLastPixelContinuesAtTheTop) {
    Image image(10, 20);
    ImageTextSmallFont("1", 8, 0, image.pixels.data(), 10, 20);
    // Glyph rows 0-1 land in image rows 8-9, rows 2-6 wrap to image rows 0-4.
    EXPECT_EQ(image.Mask(8, 0, 5), 4);
    EXPECT_EQ(image.Mask(9, 0, 5), 12);
    EXPECT_EQ(image.Mask(0, 0, 5), 4);
    EXPECT_EQ(image.Mask(4, 0, 5), 31);
}

// Every small mask fits in 5 bits, every printable character except '`' has a visible small glyph,
// and LargeGlyphIndex sends a character outside its set, such as 'A', to index 0.
TEST(Fonts, EveryGlyphFitsItsWidthAndEveryPrintableCharacterHasOne) {
    for (const auto& glyph : common::image::kSmallGlyphs) {
        for (uint8_t mask : glyph) EXPECT_LT(mask, 32);
    }
    for (int code = 33; code <= 126; ++code) {
        if (code == '`') continue;
        const auto& glyph = common::image::kSmallGlyphs[common::image::SmallGlyphIndex(static_cast<char>(code))];
        int bits = 0;
        for (uint8_t mask : glyph) bits |= mask;
        EXPECT_NE(bits, 0) << "character " << static_cast<char>(code);
    }
    for (char c : std::string("0123456789:-.")) {
        int bits = 0;
        for (uint8_t mask : common::image::kLargeGlyphs[common::image::LargeGlyphIndex(c)]) bits |= mask;
        EXPECT_NE(bits, 0) << c;
    }
    EXPECT_EQ(common::image::LargeGlyphIndex('A'), 0);
    EXPECT_EQ(common::image::SmallGlyphIndex('~'), 68);
    EXPECT_EQ(common::image::SmallGlyphIndex('_'), 63);
}
