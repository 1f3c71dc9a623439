#pragma once
// Stamping text into a byte image (rows x cols, row-major, top row first) with the fonts of
// common/image/fonts.h. Set glyph bits write the grey level; other pixels are left as they are.
//
// The text's top-left corner is at (row, col); each character starts one advance to the right
// of the one before. Pixels are placed by their linear index row x cols + col, so a text running
// past the right edge continues on the next row, and past the last pixel continues at the top
// (the station's sheets and movies rely on that). Pixels left of column 0 or above row 0 are
// clipped.
#include <cstdint>
#include <string_view>

namespace common::image {

// The 5 x 7 font; 200 is the usual grey, trackvet passes its own.
void ImageTextSmallFont(std::string_view text, int row, int col, uint8_t* image, int rows,
                        int cols, uint8_t grey = 200);

// The 8 x 11 digits font, grey 200. Each program stamps it at its own fixed place (SkyPlot at
// row 120, column 120; ffsheet at row 4, column 20).
void ImageTextLargeFont(std::string_view text, int row, int col, uint8_t* image, int rows,
                        int cols);

}  // namespace common::image
