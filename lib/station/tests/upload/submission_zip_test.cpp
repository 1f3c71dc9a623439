/*
 * Tests ZipSubmission. It zips a folder's files into the named zip and logs the zip's name. For a
 * missing folder it fails, names the folder in the error, creates no zip and logs the reason. When
 * it zips a submission again, it removes only that submission's leftover unfinished zip, named
 * like "<zip>.spzish", and logs the removal.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "lib/station/log.h"
#include "lib/station/submission_zip.h"
#include "tests/servers/local_servers.h"
#include "tests/support/temp_folder.h"
#include "tests/support/files.h"

namespace fs = std::filesystem;

namespace {

TEST(SubmissionZip, ZipsTheFolderFilesAndRefusesAMissingFolder) {
    test_support::TempFolder station("submission_zip");
    fs::create_directories(station.Folder() + "logs");
    fs::create_directories(station.Folder() + "FTP");
    station::SetLogFileName(station.Folder() + "logs/OrviGUI_test.log");
    test_support::WriteAll(station.Folder() + "FTP/CAL_000123.txt", "cal");
    std::string error;
    ASSERT_TRUE(station::ZipSubmission(station.Folder() + "S_01.zip", station.Folder() + "FTP", &error)) << error;
    // zipfile::TestZip reopens the written zip to confirm it is complete and readable.
    EXPECT_TRUE(zipfile::TestZip(station.Folder() + "S_01.zip", &error)) << error;

    EXPECT_FALSE(station::ZipSubmission(station.Folder() + "S_02.zip", station.Folder() + "missing/FTP", &error));
    EXPECT_NE(error.find("missing/FTP"), std::string::npos) << error;
    EXPECT_FALSE(fs::exists(station.Folder() + "S_02.zip"));
    const std::string log = test_support::ReadAll(station.Folder() + "logs/OrviGUI_test.log");
    EXPECT_NE(log.find("Zip.fileName : " + station.Folder() + "S_01.zip"), std::string::npos) << log;
    EXPECT_NE(log.find("Zip failed : there is no folder"), std::string::npos) << log;
    station::SetLogFileName("");
}

// A zip cut short (the program killed while libzip wrote it) leaves "<zip>.XXXXXX" beside it:
// the next zip of that submission removes it, and nothing of another submission or no such
// leftover.
TEST(SubmissionZip, ZippingASubmissionAgainRemovesItsUnfinishedZip) {
    test_support::TempFolder station("submission_zip_cut");
    fs::create_directories(station.Folder() + "logs");
    fs::create_directories(station.Folder() + "FTP");
    fs::create_directories(station.Folder() + "Submitted");
    station::SetLogFileName(station.Folder() + "logs/DuskwatchGUI_test.log");
    test_support::WriteAll(station.Folder() + "FTP/CAL_000123.txt", "cal");
    const std::string submitted = station.Folder() + "Submitted/";
    const std::string submission = "2026_06_21_000101_22_01_50";
    // Another submission's leftover, which must survive.
    const std::string other = "2026_06_22_000101_22_01_50_01.zip.spzish";
    // Of these five files, only "<submission>_01.zip.spzish" is an unfinished zip of this
    // submission. The finished _01.zip, a ".partial" file, the other submission's leftover and a
    // non-numeric "_xx" serial must all stay.
    for (const std::string& name : std::vector<std::string>{submission + "_01.zip.spzish", submission + "_01.zip",
                                                            submission + "_01.zip.partial",
                                    other, submission + "_xx.zip.spzish"})
        test_support::WriteAll(submitted + name, "cut");
    std::string error;
    // The new zip gets serial _02, yet the leftover of _01 is still removed, so the cleanup is not
    // limited to the serial being written.
    ASSERT_TRUE(station::ZipSubmission(submitted + submission + "_02.zip", station.Folder() + "FTP", &error)) << error;
    EXPECT_FALSE(fs::exists(submitted + submission + "_01.zip.spzish"));
    for (const std::string& name : std::vector<std::string>{submission + "_01.zip", submission + "_01.zip.partial",
                                    other, submission + "_xx.zip.spzish",
                                    submission + "_02.zip"})
        EXPECT_TRUE(fs::exists(submitted + name)) << name;
    const std::string log = test_support::ReadAll(station.Folder() + "logs/DuskwatchGUI_test.log");
    EXPECT_NE(log.find("Unfinished zip of a cut run removed : " + submitted + submission + "_01.zip.spzish"),
              std::string::npos)
        << log;
    station::SetLogFileName("");
}

}  // namespace
