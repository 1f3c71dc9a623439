/*
 * Tests how WriteTimeOffsets reports a file it cannot write. One empty CameraRecords is given for
 * camera 101. A writable path returns true, while /dev/full and a path in a missing folder return
 * false. Each failure leaves a line naming the file in the capture log.
 */
#include <gtest/gtest.h>

#include "capture/station_links.h"
#include "tests/support/files.h"
#include "tests/support/temp_folder.h"

TEST(TimeOffsets, AFileThatCannotBeWrittenIsReportedNotPassedOver) {
    test_support::TempFolder temp;
    auto dir = temp.Path();
    std::string folder = dir.string() + "/";
    capture::CaptureLog log;
    ASSERT_TRUE(log.Open(folder + "CaptureStats.log"));
    capture::CameraRecords camera;
    std::vector<const capture::CameraRecords*> records = {&camera};

    EXPECT_TRUE(capture::WriteTimeOffsets(folder + "CameraTimeOffsets.txt", {101}, records, log));
    // A full disk: the file opens, its contents never reach the disk.
    EXPECT_FALSE(capture::WriteTimeOffsets("/dev/full", {101}, records, log));
    // The log is closed before it is read, so all of its lines are on disk.
    log.Close();
    std::string text = test_support::ReadAll(folder + "CaptureStats.log");
    EXPECT_NE(text.find(" ===> cannot write the /dev/full file: the camera time offsets are not saved"),
              std::string::npos);
    // A successful write puts no line naming its file into the log.
    EXPECT_EQ(text.find(folder + "CameraTimeOffsets.txt"), std::string::npos);
}

// A file that cannot even be created is reported the same way: the end steps go on.
TEST(TimeOffsets, AFileThatCannotBeCreatedIsReportedAndTheProgramGoesOn) {
    test_support::TempFolder temp;
    auto dir = temp.Path();
    std::string folder = dir.string() + "/";
    capture::CaptureLog log;
    ASSERT_TRUE(log.Open(folder + "CaptureStats.log"));
    capture::CameraRecords camera;
    std::vector<const capture::CameraRecords*> records = {&camera};
    // The gone folder is never made, so the file cannot be opened at all.
    std::string missing = folder + "gone/CameraTimeOffsets.txt";
    EXPECT_FALSE(capture::WriteTimeOffsets(missing, {101}, records, log));
    log.Close();
    std::string text = test_support::ReadAll(folder + "CaptureStats.log");
    EXPECT_NE(text.find(" ===> Cannot open the " + missing + " file for writing: the camera time offsets are not saved"),
              std::string::npos)
        << text;
    EXPECT_EQ(text.find(folder + "CameraTimeOffsets.txt"), std::string::npos);
}
