#pragma once
// One thumbnail on a sheet: the block maxima of the combined maximum-pixel image, a dark last
// column, and its time label above it.
#include <cstdint>
#include <string>
#include <vector>

#include "tools/ffsheet/sheet_layout.h"

namespace ffsheet {

// Thumbnail number n of the sheet: pixel (i, j) is the largest combined value in the
// decimation x decimation block at (i x decimation, j x decimation), for every whole block of
// the rows x cols image; the last pixel of each thumbnail row is then 0. The label "hh:mm:ss"
// is stamped in the small font, grey 200, at the layout's label place.
void PlaceThumbnail(const std::vector<uint8_t>& combined, int rows, int cols, int decimation,
                    const SheetLayout& layout, int n, const std::string& label,
                    std::vector<uint8_t>& sheet);

}  // namespace ffsheet
