/*
 * Stamps strings into a row-major byte image one glyph at a time: each public function walks the
 * text, looks up each character's glyph, and hands its row masks to StampGlyph, moving the left
 * edge one advance per character.
 */
#include "common/image/text_stamp.h"

#include "common/image/fonts.h"

namespace common::image {

namespace {

// Writes one glyph whose masks have `width` bits, the leftmost being bit width - 1.
void StampGlyph(const uint8_t* masks, int height, int width, int64_t row, int64_t col,
                uint8_t* image, int rows, int cols, uint8_t grey) {
    const int64_t total = static_cast<int64_t>(rows) * cols;
    for (int r = 0; r < height; ++r) {
        if (row + r < 0) continue;
        for (int c = 0; c < width; ++c) {
            if (col + c < 0) continue;
            if (!(masks[r] & (1u << (width - 1 - c)))) continue;
            // Both offsets are non-negative here, so the index is too, and the modulo folds
            // anything past the last pixel back to the top; e.g. with rows 10 and cols 10, pixel
            // (9, 12) gives 102 % 100 = 2.
            const int64_t index = ((row + r) * cols + col + c) % total;
            image[index] = grey;
        }
    }
}

}  // namespace

void ImageTextSmallFont(std::string_view text, int row, int col, uint8_t* image, int rows,
                        int cols, uint8_t grey) {
    if (rows <= 0 || cols <= 0) return;
    int64_t left = col;
    for (char ch : text) {
        StampGlyph(kSmallGlyphs[SmallGlyphIndex(ch)], kSmallHeight, kSmallWidth, row, left, image, rows, cols, grey);
        left += kSmallAdvance;
    }
}

void ImageTextLargeFont(std::string_view text, int row, int col, uint8_t* image, int rows,
                        int cols) {
    if (rows <= 0 || cols <= 0) return;
    int64_t left = col;
    for (char ch : text) {
        StampGlyph(kLargeGlyphs[LargeGlyphIndex(ch)], kLargeHeight, kLargeWidth, row, left, image, rows, cols, 200);
        left += kLargeAdvance;
    }
}

}  // namespace common::image
