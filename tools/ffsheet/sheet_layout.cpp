#include "tools/ffsheet/sheet_layout.h"

#include <cstdio>

namespace ffsheet {
namespace {

int RoundUpTo4(long long value) { return static_cast<int>((value + 3) / 4 * 4); }

}  // namespace

SheetLayout MakeSheetLayout(int rows, int cols, int decimation, int fileCount, int step) {
    SheetLayout layout;
    layout.thumbRows = rows / decimation;
    layout.thumbCols = cols / decimation;
    // Thumbnails wider than the 2560-pixel sheet still get one per sheet row.
    layout.perRow = layout.thumbCols > 0 ? 2560 / layout.thumbCols : 1;
    if (layout.perRow < 1) layout.perRow = 1;
    layout.pitch = layout.thumbRows + 20;
    layout.width = RoundUpTo4(static_cast<long long>(layout.perRow) * layout.thumbCols);
    const long long sheetRows = (fileCount / step + 1) / layout.perRow + 1;
    layout.height = RoundUpTo4(sheetRows * layout.pitch + 40);
    return layout;
}

std::string SheetTimeText(const std::string& folder) {
    const long long length = static_cast<long long>(folder.size());
    std::string text;
    auto take = [&](int first, int last) {  // 1-based positions within the last twenty characters
        for (int p = first; p <= last; ++p) {
            const long long at = length - 20 + (p - 1);
            if (at < 0) continue;
            // A separator there (a folder that is no session folder) would put the sheet into
            // another folder: it becomes '_'.
            const char c = folder[static_cast<size_t>(at)];
            text += c == '/' || c == '\\' ? '_' : c;
        }
    };
    take(1, 4);
    take(6, 7);
    take(9, 10);
    text += '_';
    take(12, 13);
    take(15, 16);
    take(18, 19);
    return text;
}

std::string SheetPath(const std::string& folder, int camera) {
    char number[16];
    std::snprintf(number, sizeof number, "%06d", camera);
    return folder + "Thumbnails" + number + "_" + SheetTimeText(folder) + ".bmp";
}

}  // namespace ffsheet
