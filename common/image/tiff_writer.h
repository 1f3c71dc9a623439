#pragma once
// 8-bit grey TIFF files, little-endian, one uncompressed strip.
//
//   offset  size  content
//        0     4  "II", 42
//        4     4  offset of the first IFD: 24
//        8     8  zero bytes
//       16     8  the rational 1/1, shared by XResolution and YResolution
//       24     2  number of entries: 13
//       26   156  entries (tag, type, count, value), ascending tags:
//                   256 ImageWidth SHORT cols         257 ImageLength SHORT rows
//                   258 BitsPerSample SHORT 8          259 Compression SHORT 1 (none)
//                   262 Photometric SHORT 0 (WhiteIsZero: 0 shows white, 255 black)
//                   270 ImageDescription ASCII 1 ""    273 StripOffsets LONG 186
//                   277 SamplesPerPixel SHORT 1        278 RowsPerStrip SHORT rows
//                   279 StripByteCounts LONG rows x cols
//                   282 XResolution RATIONAL @16       283 YResolution RATIONAL @16
//                   296 ResolutionUnit SHORT 1 (none)
//      182     4  offset of the next IFD: 0
//      186        pixels, top row first, cols bytes per row
//
// The inverted grey (WhiteIsZero) is deliberate: the mosaics are read that way.
// Widths and heights are SHORT fields: above 65535 the file is refused.
//
// Failures end the program (message, 10 s pause, exit code 1) and leave no partial file.
#include <cstdint>
#include <string>

namespace common::image {

// image: rows rows of at least cols bytes each, rowStride bytes apart, top row first.
void TiffFileWriteBytes(const std::string& path, int cols, const uint8_t* image, int rows,
                        int rowStride);

}  // namespace common::image
