#include <gtest/gtest.h>

#include "lib/capture/station_links.h"
#include "tests/support/files.h"
#include "tests/support/temp_folder.h"

namespace {

struct OffsetsFolder {
    test_support::TempFolder temp;
    std::string folder = temp.Path().string() + "/";
    capture::CaptureLog log;
    capture::CameraRecords camera;
    std::vector<const capture::CameraRecords*> records = {&camera};
    OffsetsFolder() { EXPECT_TRUE(log.Open(folder + "CaptureStats.log")); }
    std::string Log() {
        log.Close();
        return test_support::ReadAll(folder + "CaptureStats.log");
    }
};

}  // namespace

// A file that cannot be made is reported by name, and the end steps go on; a name that is not a
// file (a device) is never replaced.
TEST(TimeOffsets, AFileThatCannotBeMadeIsReportedAndTheProgramGoesOn) {
    OffsetsFolder f;
    EXPECT_TRUE(capture::WriteTimeOffsets(f.folder, f.folder + "CameraTimeOffsets.txt", {101}, f.records, f.log));
    std::string missing = f.folder + "gone/CameraTimeOffsets.txt";
    EXPECT_FALSE(capture::WriteTimeOffsets(f.folder, missing, {101}, f.records, f.log));
    EXPECT_FALSE(capture::WriteTimeOffsets(f.folder, "/dev/null", {101}, f.records, f.log));
    std::string text = f.Log();
    EXPECT_NE(text.find(" ===> cannot write " + missing + ": No such file or directory: the camera time offsets are not saved"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find(" ===> cannot write /dev/null: not a regular file: the camera time offsets are not saved"),
              std::string::npos)
        << text;
    EXPECT_EQ(text.find(f.folder + "CameraTimeOffsets.txt"), std::string::npos);
    EXPECT_EQ(test_support::FileLines(f.folder + "CameraTimeOffsets.txt").size(), 3u);
}

// Runs that share a session folder each add their rows; a run's own rows are replaced, not
// repeated, when it writes the file again.
TEST(TimeOffsets, RunsSharingAFolderKeepEachOthersRows) {
    OffsetsFolder f;
    const std::string path = f.folder + "CameraTimeOffsets.txt";
    capture::CameraRecords other;
    ASSERT_TRUE(capture::WriteTimeOffsets(f.folder, path, {309, 310}, {&other, &other}, f.log));
    ASSERT_TRUE(capture::WriteTimeOffsets(f.folder, path, {301, 302}, {&f.camera, &f.camera}, f.log));
    ASSERT_TRUE(capture::WriteTimeOffsets(f.folder, path, {301, 302}, {&f.camera, &f.camera}, f.log));
    std::vector<std::string> lines = test_support::FileLines(path);
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[0], " Cam#   DeltaT(sec)  Code  Station Name    ");
    EXPECT_EQ(lines[2].substr(0, 9), "309      ");
    EXPECT_EQ(lines[3].substr(0, 9), "310      ");
    EXPECT_EQ(lines[4].substr(0, 9), "301      ");
    EXPECT_EQ(lines[5].substr(0, 9), "302      ");
    EXPECT_NE(test_support::ReadAll(path).find("\r\n"), std::string::npos);
}
