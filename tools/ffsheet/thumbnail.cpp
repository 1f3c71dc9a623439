/*
 * Shrinks the combined image into one thumbnail by taking the maximum of each
 * decimation-by-decimation block. It writes the result into the sheet buffer at the layout's place
 * for thumbnail n. It then stamps the label at the layout's label place.
 */
#include "tools/ffsheet/thumbnail.h"

#include <algorithm>

#include "common/image/text_stamp.h"

namespace ffsheet {

void PlaceThumbnail(const std::vector<uint8_t>& combined, int rows, int cols, int decimation,
                    const SheetLayout& layout, int n, const std::string& label,
                    std::vector<uint8_t>& sheet) {
    const int top = layout.ThumbRow(n), left = layout.ThumbCol(n);
    const size_t width = static_cast<size_t>(layout.width);
    // Only whole blocks are kept. With rows 100 and decimation 8, i runs 0 to 11, so the last 4
    // image rows are dropped; columns are cut the same way.
    for (int i = 0; (i + 1) * decimation <= rows; ++i) {
        uint8_t* sheetRow = sheet.data() + static_cast<size_t>(top + i) * width + left;
        int j = 0;
        for (; (j + 1) * decimation <= cols; ++j) {
            uint8_t largest = 0;
            for (int r = i * decimation; r < (i + 1) * decimation; ++r) {
                const uint8_t* from = combined.data() + static_cast<size_t>(r) * cols + j * decimation;
                largest = std::max(largest, *std::max_element(from, from + decimation));
            }
            sheetRow[j] = largest;
        }
        // When cols is below decimation no pixel is written and j stays 0, so this guard keeps the
        // write inside the row.
        if (j > 0) sheetRow[j - 1] = 0;  // a dark column at the thumbnail's right edge
    }
    common::image::ImageTextSmallFont(label, layout.LabelRow(n), layout.LabelCol(n), sheet.data(), layout.height,
                                      layout.width, 200);
}

}  // namespace ffsheet
