#pragma once
// The two bitmap fonts that the programs stamp into their images.
//
// Small font: 5 x 7 pixels, advance 7. Each glyph is seven row masks from the top; bit value 16 is
// the leftmost column, 1 the rightmost. Characters 32..95 (blank to '_') use glyph code - 32;
// 'a'..'z' use the upper-case glyphs; '{', '|', '}', '~' use glyphs 65..68; every other code
// (control characters, '`', 127 and above) is blank.
//
// Large font: 8 x 11 pixels, advance 10, digits and time punctuation only: glyph 0 blank,
// 1..10 the digits '0'..'9', 11 ':', 12 '-', 13 '.'; anything else is blank. Eleven row masks,
// bit value 128 leftmost.
#include <cstdint>

namespace common::image {

constexpr int kSmallWidth = 5;
constexpr int kSmallHeight = 7;
constexpr int kSmallAdvance = 7;
constexpr int kSmallGlyphCount = 69;
extern const uint8_t kSmallGlyphs[kSmallGlyphCount][kSmallHeight];

constexpr int kLargeWidth = 8;
constexpr int kLargeHeight = 11;
constexpr int kLargeAdvance = 10;
constexpr int kLargeGlyphCount = 14;
extern const uint8_t kLargeGlyphs[kLargeGlyphCount][kLargeHeight];

// Glyph indices; every char value (including those above 127) gives a valid index.
int SmallGlyphIndex(char c);
int LargeGlyphIndex(char c);

}  // namespace common::image
