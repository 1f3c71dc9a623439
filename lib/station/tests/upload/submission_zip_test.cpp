#include <gtest/gtest.h>

#include <filesystem>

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
    EXPECT_TRUE(zipfile::TestZip(station.Folder() + "S_01.zip", &error)) << error;

    EXPECT_FALSE(station::ZipSubmission(station.Folder() + "S_02.zip", station.Folder() + "missing/FTP", &error));
    EXPECT_NE(error.find("missing/FTP"), std::string::npos) << error;
    EXPECT_FALSE(fs::exists(station.Folder() + "S_02.zip"));
    const std::string log = test_support::ReadAll(station.Folder() + "logs/OrviGUI_test.log");
    EXPECT_NE(log.find("Zip.fileName : " + station.Folder() + "S_01.zip"), std::string::npos) << log;
    EXPECT_NE(log.find("Zip failed : there is no folder"), std::string::npos) << log;
    station::SetLogFileName("");
}

}  // namespace
