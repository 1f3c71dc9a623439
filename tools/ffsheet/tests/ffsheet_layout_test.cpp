// The sheet's layout, the options' clamps and the sheet name, as tables.
#include <gtest/gtest.h>

#include "tools/ffsheet/sheet_layout.h"
#include "tools/ffsheet/sheet_options.h"

TEST(FfsheetLayout, SizesAndPlacesOfTheSheet) {
    struct Case {
        const char* what;
        int rows, cols, decimation, files, step;
        int thumbRows, thumbCols, perRow, width, height;
    } cases[] = {
        // 256 files of 480 x 640, decimation 4, step 35: 8 thumbnails in one sheet row.
        {"256 files", 480, 640, 4, 256, 35, 120, 160, 16, 2560, 180},
        {"every file", 480, 640, 4, 256, 1, 120, 160, 16, 2560, (257 / 16 + 1) * 140 + 40},
        // A 3840-wide frame at decimation 1: one thumbnail per sheet row, the sheet as wide.
        {"3840 wide", 2160, 3840, 1, 3, 1, 2160, 3840, 1, 3840, 5 * 2180 + 40},
        // Widths and heights rounded up to a multiple of 4.
        {"odd sizes", 101, 203, 2, 5, 1, 50, 101, 25, 2528, 112},
        {"decimation 8", 576, 704, 8, 100, 7, 72, 88, 29, 2552, 132},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ffsheet::SheetLayout layout = ffsheet::MakeSheetLayout(c.rows, c.cols, c.decimation, c.files, c.step);
        EXPECT_EQ(layout.thumbRows, c.thumbRows);
        EXPECT_EQ(layout.thumbCols, c.thumbCols);
        EXPECT_EQ(layout.perRow, c.perRow);
        EXPECT_EQ(layout.pitch, c.thumbRows + 20);
        EXPECT_EQ(layout.width, c.width);
        EXPECT_EQ(layout.height, c.height);
        EXPECT_EQ(layout.width % 4, 0);
        EXPECT_EQ(layout.height % 4, 0);
    }
    // Places of thumbnail n and its label.
    const ffsheet::SheetLayout layout = ffsheet::MakeSheetLayout(480, 640, 4, 256, 1);
    EXPECT_EQ(layout.ThumbRow(0), 40);
    EXPECT_EQ(layout.ThumbCol(0), 0);
    EXPECT_EQ(layout.ThumbRow(17), 180);
    EXPECT_EQ(layout.ThumbCol(17), 160);
    EXPECT_EQ(layout.LabelRow(17), 170);
    EXPECT_EQ(layout.LabelCol(17), 162);
}

TEST(FfsheetLayout, ClampsAndDefaultsOfTheOptions) {
    struct Case {
        std::vector<std::string> args;
        const char* folder;
        int decimation, step;
        bool combine;
    } cases[] = {
        {{"/st/2026_12_14_01_00_00"}, "/st/2026_12_14_01_00_00/", 4, 1, false},
        {{"/st/x/", "10", "0"}, "/st/x/", 8, 1, false},
        {{"/st/x/", "0", "35"}, "/st/x/", 1, 35, false},
        {{"/st/x/", "-5", "-3"}, "/st/x/", 1, 3, true},
        {{"/st/x/", "3", "-1"}, "/st/x/", 3, 1, true},
        {{"/st/x/", "abc", "xyz"}, "/st/x/", 1, 1, false},
        {{"/st/x/", "2", "-99999999999999"}, "/st/x/", 2, 2147483647, true},
    };
    for (const Case& c : cases) {
        const ffsheet::SheetOptions options = ffsheet::OptionsFromArguments(c.args);
        EXPECT_EQ(options.folder, c.folder) << c.args[0];
        EXPECT_EQ(options.decimation, c.decimation) << c.args[0];
        EXPECT_EQ(options.step, c.step) << c.args[0];
        EXPECT_EQ(options.combine, c.combine) << c.args[0];
    }
}

TEST(FfsheetLayout, SheetNamesFromTheSessionFolder) {
    struct Case {
        const char* folder;
        const char* path;
    } cases[] = {
        {"/st/ORVI/CapturedFiles/2018_10_22_03_15_05/",
         "/st/ORVI/CapturedFiles/2018_10_22_03_15_05/Thumbnails000123_20181022_031505.bmp"},
        // Not a session folder: whatever stands at those places, a separator among them made
        // harmless, so the sheet still lies in the folder.
        {"/st/ORVI/CapturedFiles/some_other_folder/",
         "/st/ORVI/CapturedFiles/some_other_folder/Thumbnails000123_s_soe_th_r_oler.bmp"},
        // Shorter than twenty characters: only what is there.
        {"/a/b/", "/a/b/Thumbnails000123____b.bmp"},
        {"x/", "x/Thumbnails000123__x.bmp"},
    };
    for (const Case& c : cases) EXPECT_EQ(ffsheet::SheetPath(c.folder, 123), c.path) << c.folder;
}
