#pragma once
// Where things lie on a camera's thumbnail sheet.
//
//   row 0 ..        header (camera and date, large font at row 4, column 20)
//   row 40 ..       first row of thumbnails; each sheet row is P = th + 20 rows high: the
//                   time label (small font) at 10 rows above the thumbnail, then the thumbnail
//   D thumbnails of tw x th side by side, D = 2560 / tw (at least 1)
//
// Sheet width W = D x tw and height H = ((files / step + 1) / D + 1) x P + 40, both rounded up
// to a multiple of 4 (BMP rows then need no padding).
#include <string>

namespace ffsheet {

struct SheetLayout {
    int thumbRows = 0, thumbCols = 0;  // th, tw
    int perRow = 1;                    // D
    int pitch = 0;                     // P
    int width = 0, height = 0;         // W, H

    int ThumbRow(int n) const { return (n / perRow) * pitch + 40; }
    int ThumbCol(int n) const { return (n % perRow) * thumbCols; }
    int LabelRow(int n) const { return (n / perRow) * pitch + 30; }
    int LabelCol(int n) const { return (n % perRow) * thumbCols + 2; }
};

// The layout for frames of rows x cols, a decimation, and a camera's file count and step.
SheetLayout MakeSheetLayout(int rows, int cols, int decimation, int fileCount, int step);

// The sheet name's time text YYYYMMDD_hhmmss from the FF folder's last twenty characters (a
// session folder "YYYY_MM_DD_hh_mm_ss/"): characters 1-4, 6-7, 9-10, '_', 12-13, 15-16, 18-19
// of those twenty. Of a shorter folder path only the characters that are there are taken; a
// separator among them becomes '_', so the sheet stays in the folder.
std::string SheetTimeText(const std::string& folder);

// "<folder>Thumbnails%06d_<time text>.bmp".
std::string SheetPath(const std::string& folder, int camera);

}  // namespace ffsheet
