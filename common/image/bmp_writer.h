#pragma once
// 8-bit BMP files: a 14-byte file header, a 40-byte information header, a 256-entry palette and
// the rows from the bottom row to the top row.
//
//   offset  size  field
//        0     2  "BM"
//        2     4  file size            1078 + rows x padded row
//       10     4  offset of the pixels 1078
//       14     4  header size 40, width cols, height rows (positive: bottom-up), planes 1,
//                 8 bits per pixel, no compression, image size rows x padded row,
//                 resolutions 0, 256 colours used, 0 important
//       54  1024  palette: (blue, green, red, 0) per entry
//     1078        pixels, each row padded with zero bytes to a multiple of 4
//
// With widths that are a multiple of 4 nothing is padded: those files are byte for byte the
// station's usual ones. Readers need the padding for any other width.
//
// A file that cannot be created or written ends the program (message, 10 s pause, exit code 1)
// and leaves no partial file behind.
#include <cstdint>
#include <string>

namespace common::image {

// The palette of a colour chart; entry i is written as (blue[i], green[i], red[i], 0).
struct BmpPalette {
    uint8_t red[256];
    uint8_t green[256];
    uint8_t blue[256];
};

// A grey image, palette entry i = (i, i, i, 0). image: rows x cols bytes, top row first.
void BmpFileWriteBytes(int rows, int cols, const std::string& path, const uint8_t* image);

// The same with a palette of the caller's (colour charts, whose pixel values index a colour ramp).
void BmpFileWriteBytes(int rows, int cols, const std::string& path, const uint8_t* image,
                       const BmpPalette& palette);

// The colour form for programs that go on after a chart cannot be written: never ends the
// program for a file that cannot be created or written; false with the reason in *error, and
// no partial file left. (Out of memory still ends it, as above.)
bool TryBmpFileWriteBytes(int rows, int cols, const std::string& path, const uint8_t* image,
                          const BmpPalette& palette, std::string* error);

}  // namespace common::image
