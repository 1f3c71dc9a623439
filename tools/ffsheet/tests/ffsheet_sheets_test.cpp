// ffsheet run as a process on folders of FF files written by the library; every sheet is
// compared pixel for pixel with a sheet built here from the files' planes.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <map>

#include "tests/support/files.h"
#include "tests/support/temp_folder.h"
#include "common/image/text_stamp.h"
#include "tools/ffsheet/tests/ffsheet_fixture.h"

using common::image::ImageTextSmallFont;
using common::image::ImageTextLargeFont;

using namespace ffsheet_test;

namespace {

// Good files supply pixels. Corrupt files are 100 bytes of 'x' under an FF name. Decimated files
// are written at decimation 2. OtherSize files differ in rows and columns from the first good
// file.
enum class Kind { Good, Corrupt, Decimated, OtherSize };

// maxpixel is filled only for Good entries; the others contribute no pixels to a sheet.
struct Entry {
    std::string name;
    int camera;
    Stamp time;
    Kind kind;
    std::vector<uint8_t> maxpixel;
};

// The text is cut at 255 characters, more than any label or message checked here.
template <typename... Values>
std::string Text(const char* format, Values... values) {
    char text[256];
    std::snprintf(text, sizeof text, format, values...);
    return text;
}

int RoundUp4(int v) { return (v + 3) / 4 * 4; }

// The sheet of one camera as the thumbnail rules give it: entries in listing order.
Bmp ExpectedSheet(const std::vector<Entry>& listing, int camera, int rows, int cols, int decimation, int stepArgument) {
    const bool combine = stepArgument < 0;
    const int step = stepArgument == 0 ? 1 : std::abs(stepArgument);
    int count = 0;
    // The sheet height counts every listed file of the camera, including corrupt, decimated and
    // other-size ones.
    for (const Entry& e : listing) count += e.camera == camera;
    const int tw = cols / decimation, th = rows / decimation;
    const int perRow = std::max(1, 2560 / tw), pitch = th + 20;
    Bmp sheet;
    sheet.width = RoundUp4(perRow * tw);
    // For example, camera 101 at decimation 1 and step 2: tw = 1000, so perRow = 2 and pitch = 60,
    // giving ((8 / 2 + 1) / 2 + 1) x 60 + 40 = 220.
    sheet.height = RoundUp4(((count / step + 1) / perRow + 1) * pitch + 40);
    sheet.pixels.assign(static_cast<size_t>(sheet.width) * sheet.height, 0);
    // combined holds the running maximum of a thumbnail's files at full size and is cleared after
    // each emit.
    std::vector<uint8_t> combined(static_cast<size_t>(rows) * cols, 0);
    // k counts the camera's readable (non-corrupt) files and n counts the thumbnails placed so
    // far.
    int k = -1, n = 0;
    Stamp label{};
    // Each source block of decimation x decimation pixels becomes its maximum. The thumbnail goes
    // into slot n with its last column 0, and its time label is drawn at level 200 ten rows above
    // it.
    auto emit = [&] {
        const int top = (n / perRow) * pitch + 40, left = (n % perRow) * tw;
        for (int i = 0; i < th; ++i) {
            for (int j = 0; j < tw; ++j) {
                uint8_t v = 0;
                for (int r = 0; r < decimation; ++r)
                    for (int c = 0; c < decimation; ++c)
                        v = std::max(v, combined[static_cast<size_t>(i * decimation + r) * cols + j * decimation + c]);
                sheet.pixels[static_cast<size_t>(top + i) * sheet.width + left + j] = j == tw - 1 ? 0 : v;
            }
        }
        ImageTextSmallFont(Text("%02d:%02d:%02d", label.hour, label.minute, label.second), (n / perRow) * pitch + 30,
                           left + 2, sheet.pixels.data(), sheet.height, sheet.width, 200);
        ++n;
        std::fill(combined.begin(), combined.end(), 0);
    };
    for (const Entry& e : listing) {
        if (e.camera != camera || e.kind == Kind::Corrupt) continue;
        ++k;
        // A group's label is the time of its file whose k is a multiple of step.
        if (k % step == 0) label = e.time;
        // Without combining, only every step-th file is used; the files in between add nothing.
        if (!combine && k % step > 0) continue;
        // A file of the wrong kind keeps its place in the count and may set the label, but it adds
        // no pixels and, when it falls on a step, emits no thumbnail.
        if (e.kind != Kind::Good) continue;
        for (size_t p = 0; p < combined.size(); ++p) combined[p] = std::max(combined[p], e.maxpixel[p]);
        // When combining with step 3, k = 0 emits alone, while k = 1 and 2 accumulate and k = 3
        // closes the group {1, 2, 3} under file 3's time.
        if (combine && k % step > 0) continue;
        emit();
    }
    // A group left open at the end (camera 101's file 7 at step -3) is emitted with the last label
    // set, which is file 6's.
    if (combine && k % step > 0) emit();
    // The header date comes from the last entry of the whole listing, whatever its camera.
    const Stamp& last = listing.back().time;
    ImageTextLargeFont(Text("%06d   %02d-%02d-%04d", camera, last.month, last.day, last.year), 4, 20,
                       sheet.pixels.data(), sheet.height, sheet.width);
    return sheet;
}

class FfsheetSheets : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(folder);
        fs::create_directories(work);
        auto add = [&](int camera, Stamp t, Kind kind, int rows, int cols, int dotRow, int dotCol) {
            Entry e{"", camera, t, kind, {}};
            // Corrupt files cannot be read, so they give no maxpixel.
            if (kind == Kind::Corrupt) {
                e.name = FFName(camera, t);
                test_support::WriteAll(folder + e.name, std::string(100, 'x'));
            } else {
                e.name = WriteFF(folder, camera, t, rows, cols, dotRow, dotCol, kind == Kind::Decimated ? 2 : 1);
            }
            if (kind == Kind::Good) {
                int r = 0, c = 0;
                e.maxpixel = MaxPixel(folder + e.name, r, c);
            }
            entries.push_back(std::move(e));
        };
        // Camera 100 is listed first: a decimated file (passed over), a corrupt one, the first
        // good file (which fixes the size) and a larger file.
        add(100, {2026, 12, 14, 1, 0, 0, 0}, Kind::Decimated, kRows, kCols, 5, 5);
        add(100, {2026, 12, 14, 1, 0, 10, 0}, Kind::Corrupt, 0, 0, 0, 0);
        add(100, {2026, 12, 14, 1, 0, 20, 0}, Kind::Good, kRows, kCols, 7, 900);
        // This file is 48 x 1100, and its dot at column 1050 lies beyond the first good file's
        // width.
        add(100, {2026, 12, 14, 1, 0, 30, 0}, Kind::OtherSize, kRows + 8, kCols + 100, 30, 1050);
        // Cameras 101 (eight files) and 102 (seven), a dot at its own place in each file.
        for (int i = 0; i < 8; ++i)
            add(101, {2026, 12, 14, 2, 10, 2 * i, 250}, Kind::Good, kRows, kCols, 3 + 4 * i, 11 + 123 * i);
        for (int i = 0; i < 7; ++i)
            add(102, {2026, 12, 14, 3, 20 + i, 5, 0}, Kind::Good, kRows, kCols, 38 - 5 * i, 990 - 131 * i);
    }

    // At decimation 1, 2 and 4 the thumbnails are 1000, 500 and 250 wide, giving 2, 5 and 10 per
    // sheet row.
    static constexpr int kRows = 40, kCols = 1000;
    test_support::TempFolder root;
    // A session folder below a folder whose name holds blanks, quotes and '&'.
    std::string folder = root.Folder() + "night of \"Dec\" 13 & 'x'/2026_12_14_01_00_00/";
    std::string work = root.Folder() + "work/";
    std::vector<Entry> entries;
};

}  // namespace

TEST_F(FfsheetSheets, EverySheetIsTheThumbnailRulesAppliedToThePlanes) {
    struct Run {
        int decimation, step;
    } runs[] = {{1, 2}, {2, -3}, {4, 1}};
    bool firstRun = true;
    for (const Run& run : runs) {
        SCOPED_TRACE(Text("decimation %d step %d", run.decimation, run.step));
        auto result = RunFfsheet(work, {folder, std::to_string(run.decimation), std::to_string(run.step)});
        ASSERT_EQ(result.exitCode, 0) << result.output;
        if (firstRun) {
            // The full read gave the corrupt file its ".bad" extension; it is out of later listings.
            EXPECT_TRUE(fs::exists(folder + FFName(100, {2026, 12, 14, 1, 0, 10, 0}).replace(37, 4, ".bad")));
        }
        std::vector<Entry> listing;
        // The corrupt file is listed only in the first run; after that it carries the .bad name
        // and no longer matches the mask.
        for (const Entry& e : entries)
            if (firstRun || e.kind != Kind::Corrupt) listing.push_back(e);
        std::string expectedListing;
        // The listing holds one name per line, ending in CRLF, in the folder's listing order.
        for (const Entry& e : listing) expectedListing += e.name + "\r\n";
        EXPECT_EQ(test_support::ReadAll(work + "FFdirectorylisting_Thumbnails.txt"), expectedListing);
        firstRun = false;

        for (int camera : {100, 101, 102}) {
            // Every camera's sheet takes the session folder's time text, not its own files' times.
            const std::string sheetPath = folder + Text("Thumbnails%06d_20261214_010000.bmp", camera);
            Bmp written = ReadBmp(sheetPath);
            Bmp expected = ExpectedSheet(listing, camera, kRows, kCols, run.decimation, run.step);
            ASSERT_EQ(written.width, expected.width) << camera;
            ASSERT_EQ(written.height, expected.height) << camera;
            // The comparison includes the labels and header, so fonts, levels and places must all
            // match.
            EXPECT_TRUE(written.pixels == expected.pixels) << "camera " << camera;
            EXPECT_NE(result.output.find(Text("Building Snapshots File for Cam Number %d", camera)), std::string::npos);
            EXPECT_NE(result.output.find(Text("Writing camera %d BMP file %s", camera, sheetPath.c_str())),
                      std::string::npos);
        }
        EXPECT_NE(result.output.find("Meteor Thumbnails File Build   2.30"), std::string::npos);
        EXPECT_NE(result.output.find("   Unique camera    100\n   Unique camera    101\n   Unique camera    102\n"),
                  std::string::npos)
            << result.output;
        EXPECT_NE(result.output.find("Done with processing"), std::string::npos);
    }
}

TEST_F(FfsheetSheets, ThumbnailsCombineGroupsOfFilesAsTheStepSays) {
    // Step -3: camera 102's seven files give {0}, {1,2,3}, {4,5,6}; camera 101's eight also {7},
    // labelled with the time of file 6.
    auto result = RunFfsheet(work, {folder, "2", "-3"});
    ASSERT_EQ(result.exitCode, 0) << result.output;
    // This guards the group count below: eight files at step -3 give four groups.
    EXPECT_EQ(std::count_if(entries.begin(), entries.end(), [](const Entry& e) { return e.camera == 101; }), 8);
    Bmp sheet101 = ReadBmp(folder + "Thumbnails000101_20261214_010000.bmp");
    Bmp sheet102 = ReadBmp(folder + "Thumbnails000102_20261214_010000.bmp");
    // Thumbnails are 500 wide, 20 high, one sheet row of five at row 40; count the lit ones.
    auto thumbnailsWithDots = [](const Bmp& sheet) {
        int lit = 0;
        for (int n = 0; n < 5; ++n) {
            bool dot = false;
            for (int i = 0; i < 20; ++i)
                for (int j = 0; j < 500; ++j) dot = dot || sheet.pixels[static_cast<size_t>(40 + i) * sheet.width + n * 500 + j] == 240;
            lit += dot;
        }
        return lit;
    };
    EXPECT_EQ(thumbnailsWithDots(sheet101), 4);
    EXPECT_EQ(thumbnailsWithDots(sheet102), 3);
    // Camera 100's decimated file is the one passed over.
    EXPECT_NE(result.output.find("Passing over"), std::string::npos) << result.output;
}

TEST(FfsheetFailures, ExitCodesOfFoldersWithoutUsableFiles) {
    test_support::TempFolder root;
    const std::string work = root.Folder();
    struct Case {
        const char* what;
        int exitCode;
        const char* message;
    } cases[] = {
        {"empty", 4, "There are no full resolution FF files to make thumbnails for"},
        {"decimated only", 4, "There are no full resolution FF files to make thumbnails for"},
        {"a name of wrong length", 1, "FF_short.bin"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string folder = root.Folder() + std::string(c.what) + "/";
        fs::create_directories(folder);
        const std::string what = c.what;
        if (what == "decimated only") {
            // Files at decimations 2 and 4 only: neither is full resolution, so the run finds
            // nothing to use.
            WriteFF(folder, 101, {2026, 12, 14, 1, 0, 0, 0}, 40, 64, 3, 3, 2);
            WriteFF(folder, 102, {2026, 12, 14, 1, 0, 5, 0}, 40, 64, 3, 3, 4);
        } else if (what == "a name of wrong length") {
            WriteFF(folder, 101, {2026, 12, 14, 1, 0, 0, 0}, 40, 64, 3, 3);
            test_support::WriteAll(folder + "FF_short.bin", "x");
        }
        // Only the folder is given, so the defaults apply: decimation 4, step 1.
        auto result = RunFfsheet(work, {folder});
        EXPECT_EQ(result.exitCode, c.exitCode) << result.output;
        EXPECT_NE(result.output.find(c.message), std::string::npos) << result.output;
    }
}

TEST(FfsheetOperator, WithoutArgumentsAndNobodyToAnswerItEndsAtOnceWithAClearError) {
    test_support::TempFolder root;
    const auto start = std::chrono::steady_clock::now();
    // No input file means no display and stdin from /dev/null. The message names the decimation
    // prompt, which is the first console question.
    auto result = RunFfsheet(root.Folder(), {});
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(result.exitCode, 1) << result.output;
    EXPECT_NE(result.output.find("No answer to \"Enter the pixel decimation factor"), std::string::npos) << result.output;
    EXPECT_LT(seconds, 60.0) << "nobody is waited for";
}

TEST(FfsheetOperator, AnswersThatAreNoNumbersAreAskedForAgain) {
    test_support::TempFolder root;
    const std::string folder = root.Folder() + "2026_12_14_01_00_00/";
    fs::create_directories(folder);
    for (int i = 0; i < 4; ++i) WriteFF(folder, 101, {2026, 12, 14, 1, 0, 2 * i, 0}, 40, 64, 3 + i, 3 + 10 * i);
    const std::string answers = root.Folder() + "answers.txt";
    // The answers are the folder, then "four" (rejected), 2, "many" (rejected) and -2, so two
    // files go into each thumbnail.
    test_support::WriteAll(answers, folder + "\nfour\n2\nmany\n-2\n");
    auto result = RunFfsheet(root.Folder(), {}, answers);
    ASSERT_EQ(result.exitCode, 0) << result.output;
    EXPECT_NE(result.output.find("\"four\" is not a whole number"), std::string::npos) << result.output;
    EXPECT_NE(result.output.find("\"many\" is not a whole number"), std::string::npos) << result.output;
    // Decimation 2, two files per thumbnail: 32 x 20 thumbnails, three of them ({0}, {1,2}, {3}).
    Bmp sheet = ReadBmp(folder + "Thumbnails000101_20261214_010000.bmp");
    EXPECT_EQ(sheet.width, 80 * 32);
    // Thumbnails 20 high give a pitch of 40, and four files at step 2 give ((2 + 1) / 80 + 1) x 40
    // + 40 = 80.
    EXPECT_EQ(sheet.height, ((4 / 2 + 1) / 80 + 1) * 40 + 40);
    int pulled = 0;
    for (size_t at = result.output.find("Pulling thumbnail"); at != std::string::npos;
         at = result.output.find("Pulling thumbnail", at + 1))
        ++pulled;
    // The message appears once per file read: four files, though they make only three thumbnails.
    EXPECT_EQ(pulled, 4);
}
