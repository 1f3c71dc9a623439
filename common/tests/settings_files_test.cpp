/*
 * Checks three station-file helpers through temporary folders: writing the camera time-offset
 * table, reading capture settings with the DonglesConfig reader and the frame-grabber (2255)
 * reader, and reading reprocess parameters. The capture readers take a path without ".txt" and add
 * it themselves, while the reprocess reader takes the full name. Each reader is fed both LF and CR
 * LF files, and a record is reused to show that nothing from an earlier reading survives. A
 * missing or uncreatable file either falls back to defaults or ends the program with code 1, and
 * the message is printed on standard output.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include "common/station/camera_time_offsets.h"
#include "common/station/capture_settings.h"
#include "common/station/reprocess_parameters.h"
#include "tests/support/files.h"
#include "tests/support/temp_folder.h"

using common::station::CameraSiteRecord;
using common::station::CaptureSettings;
using common::station::ReadDonglesConfig;
using common::station::ReadReprocessParameters;
using common::station::ReadSettings2255;
using common::station::ReprocessParameterRecord;
using common::station::WriteCameraTimeOffsets;

using test_support::WithCrLf;
using test_support::WriteAll;

TEST(CameraTimeOffsets, WritesOneRowPerUsedChannel) {
    test_support::TempFolder dir;
    std::vector<CameraSiteRecord> sites(3);
    sites[0].siteCode = "ABC";
    sites[0].stationName = "Some Observatory";
    sites[2].siteCode = "XY";
    sites[2].stationName = "Other";
    // A camera of -1 marks an unused channel, so channel 1 and its empty site give no row. Site
    // codes come out right-aligned in four characters (" ABC", "  XY"), and every line ends in CR
    // LF.
    std::vector<int32_t> cameras = {123, -1, 7};
    ASSERT_TRUE(WriteCameraTimeOffsets(dir.File("CameraTimeOffsets.txt"), 3, cameras, sites));
    EXPECT_EQ(test_support::ReadAll(dir.File("CameraTimeOffsets.txt")),
              " Cam#   DeltaT(sec)  Code  Station Name    \r\n"
              "------  -----------  ----  ----------------\r\n"
              "123      +0.00         ABC  Some Observatory\r\n"
              "7        +0.00          XY  Other\r\n");
}

namespace {

// Eight settings lines come first, then one device line per slot in file order. Slots 2 to 6 hold
// -1 as their device, and the eighth line fills slot 7.
const char* kDongles =
    "Ideal frame rate = 25\n"
    "Rows = -1\n"
    "Cols = 720\n"
    "Frames per FF file = 256\n"
    "Connection type = 1\n"
    "Video format = 2\n"
    "Swap red and blue = 1\n"
    "Vertical flip = 0\n"
    "PC assigned device, camera, brightness, contrast = 0, 123, 50, 60\n"
    "PC assigned device, camera, brightness, contrast = 1, 124, 51, 61\n"
    "PC assigned device, camera, brightness, contrast = -1, 0, 0, 0\n"
    "PC assigned device, camera, brightness, contrast = -1, 0, 0, 0\n"
    "PC assigned device, camera, brightness, contrast = -1, 0, 0, 0\n"
    "PC assigned device, camera, brightness, contrast = -1, 0, 0, 0\n"
    "PC assigned device, camera, brightness, contrast = -1, 0, 0, 0\n"
    "PC assigned device, camera, brightness, contrast = 7, 130, 40, 45\n";

}  // namespace

TEST(CaptureSettingsFile, ReadsSettingsAndDevicesInFileOrder) {
    // The same text is read once with LF and once with CR LF endings, and both must give identical
    // values.
    for (bool windows : {false, true}) {
        SCOPED_TRACE(windows ? "CR LF" : "LF");
        test_support::TempFolder dir;
        WriteAll(dir.File("DonglesConfig.txt"), windows ? WithCrLf(kDongles) : kDongles);
        CaptureSettings s;
        // Set beforehand so the test can show that a successful read clears the flag. A missing
        // file sets it back to 1, as the next test shows.
        s.defaultFlag = 1;
        ReadDonglesConfig(s, dir.File("DonglesConfig"));
        EXPECT_EQ(s.defaultFlag, 0);
        EXPECT_EQ(s.frameRate, 25);
        EXPECT_EQ(s.rows, -1);  // kept: only the frame-grabber reader fills defaults
        EXPECT_EQ(s.cols, 720);
        EXPECT_EQ(s.framesPerFF, 256);
        EXPECT_EQ(s.connectionType, 1);
        EXPECT_EQ(s.videoFormat, 2);
        EXPECT_EQ(s.swapRedBlue, 1);
        EXPECT_EQ(s.flipVertical, 0);
        EXPECT_EQ(s.deviceIndex[0], 0);
        EXPECT_EQ(s.camera[1], 124);
        EXPECT_EQ(s.brightness[1], 51);
        EXPECT_EQ(s.contrast[1], 61);
        EXPECT_EQ(s.deviceIndex[2], -1);
        EXPECT_EQ(s.deviceIndex[7], 7);
        EXPECT_EQ(s.camera[7], 130);

        // The frame-grabber reader gets the same file but turns the -1 rows into 480, while
        // ReadDonglesConfig kept -1.
        CaptureSettings g;
        ReadSettings2255(g, dir.File("DonglesConfig"));
        EXPECT_EQ(g.rows, 480);
        EXPECT_EQ(g.cols, 720);
        EXPECT_EQ(g.deviceIndex[0], -1);  // device lines are not read
    }
}

TEST(CaptureSettingsFile, ShortAndMissingFiles) {
    test_support::TempFolder dir;
    // Three lines where this reader wants eight, and the rows value cannot be scanned. Rows then
    // takes its default of 480, and the five settings never reached also take defaults
    // (framesPerFF 256, flipVertical 1).
    WriteAll(dir.File("Short.txt"), "rate = 15\nrows = oops\ncols = 352\n");
    CaptureSettings s;
    s.framesPerFF = 64;  // an earlier reading's value must not survive
    testing::internal::CaptureStdout();
    ReadSettings2255(s, dir.File("Short"));
    std::string console = testing::internal::GetCapturedStdout();
    EXPECT_EQ(s.frameRate, 15);
    EXPECT_EQ(s.rows, 480);
    EXPECT_EQ(s.cols, 352);
    EXPECT_EQ(s.framesPerFF, 256);
    EXPECT_EQ(s.flipVertical, 1);
    // Both problems are reported on the console rather than failing the read.
    EXPECT_NE(console.find("does not scan"), std::string::npos) << console;
    EXPECT_NE(console.find("ends after 3 of its 8 settings"), std::string::npos) << console;

    // A missing file leaves every existing field in place (rows stays 576) and only sets
    // defaultFlag. Filling in defaults is left to the caller.
    CaptureSettings mine;
    mine.rows = 576;
    testing::internal::CaptureStdout();
    ReadDonglesConfig(mine, dir.File("Nowhere"));
    console = testing::internal::GetCapturedStdout();
    EXPECT_EQ(mine.defaultFlag, 1);
    EXPECT_EQ(mine.rows, 576);
    EXPECT_EQ(console, "====> Could not find settings file " + dir.File("Nowhere") +
                           ".txt, switching to default settings\n");
}

namespace {

const char* kReprocess =
    "Line one int = 1\n"
    "Line two int = 2\n"
    "Line three int = 3\n"
    "Real a = 0.5\n"
    "Real b = 1.5\n"
    "Real c = 2.5\n"
    "Real d = 3.5\n"
    "Real e = 4.5\n"
    "Int nine = 9\n"
    "Interleave = 2\n"
    "Real eleven = 11.5\n"
    "Int twelve = 12\n";

// Four values that are read only when the file's version line says 1.6. Together with the twelve
// above they make the 16 values the short-file message counts.
const char* kLate =
    "Late a = 10.0\n"
    "Late b = 20.0\n"
    "Late c = -30.0\n"
    "Late d = -40.0\n";

}  // namespace

TEST(ReprocessParametersFile, VersionLineDecidesTheLateValues) {
    test_support::TempFolder dir;
    WriteAll(dir.File("old.txt"), kReprocess);
    ReprocessParameterRecord p;
    // Without a Version line the version is taken as 1.5, and the late values keep their defaults
    // {1e6, 1e6, -1e6, -1e6}.
    ReadReprocessParameters(dir.File("old.txt"), p);
    EXPECT_DOUBLE_EQ(p.version, 1.5);
    EXPECT_EQ(p.firstIntegers, (std::array<int32_t, 3>{3, 2, 1}));
    EXPECT_EQ(p.reals, (std::array<double, 5>{0.5, 1.5, 2.5, 3.5, 4.5}));
    EXPECT_EQ(p.integer9, 9);
    EXPECT_EQ(p.interleave, 2);
    EXPECT_DOUBLE_EQ(p.real11, 11.5);
    EXPECT_EQ(p.integer12, 12);
    EXPECT_EQ(p.late, (std::array<double, 4>{1e6, 1e6, -1e6, -1e6}));

    WriteAll(dir.File("new.txt"),
             WithCrLf(std::string("Version = 1.6\n") + kReprocess + kLate));
    // The same record is read again from a 1.6 file with CR LF endings, and this time the late
    // values come from the file.
    ReadReprocessParameters(dir.File("new.txt"), p);
    EXPECT_DOUBLE_EQ(p.version, 1.6);
    EXPECT_EQ(p.interleave, 2);
    EXPECT_EQ(p.late, (std::array<double, 4>{10.0, 20.0, -30.0, -40.0}));
}

TEST(ReprocessParametersFile, ShortFileKeepsDefaults) {
    test_support::TempFolder dir;
    WriteAll(dir.File("short.txt"), "Version = 1.6\na = 1\nb = 2\n");
    ReprocessParameterRecord p;
    p.interleave = 2;  // an earlier reading's value must not survive
    testing::internal::CaptureStdout();
    ReadReprocessParameters(dir.File("short.txt"), p);
    std::string console = testing::internal::GetCapturedStdout();
    // The reverse order holds for a short file too: a = 1 lands in slot 2 and b = 2 in slot 1,
    // while slot 0 and interleave reset to 0. The version line is not counted among the 16 values.
    EXPECT_EQ(p.firstIntegers, (std::array<int32_t, 3>{0, 2, 1}));
    EXPECT_EQ(p.interleave, 0);
    EXPECT_EQ(p.late, (std::array<double, 4>{1e6, 1e6, -1e6, -1e6}));
    EXPECT_NE(console.find("ends after 2 of its 16 values"), std::string::npos) << console;
}

TEST(ReprocessParametersFileDeath, MissingFileEndsTheProgram) {
    ReprocessParameterRecord p;
    // The child process copies stderr onto stdout, because EXPECT_EXIT matches its pattern against
    // stderr while the message is printed to stdout. The pattern includes the space before the
    // newline.
    EXPECT_EXIT((::dup2(2, 1), ReadReprocessParameters("/nonexistent/ReprocessParameters.txt", p)),
                testing::ExitedWithCode(1),
                "^ Cannot open reprocess parameter file /nonexistent/ReprocessParameters\\.txt for "
                "reading \n$");
}

TEST(CameraTimeOffsetsDeath, UncreatableFileEndsTheProgram) {
    std::vector<CameraSiteRecord> sites(1);
    std::vector<int32_t> cameras = {1};
    EXPECT_EXIT((::dup2(2, 1), WriteCameraTimeOffsets("/nonexistent/CameraTimeOffsets.txt", 1,
                                                      cameras, sites)),
                testing::ExitedWithCode(1),
                "^ Cannot open the /nonexistent/CameraTimeOffsets\\.txt file for writing \n$");
}
