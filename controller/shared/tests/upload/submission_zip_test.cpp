/*
 * Checks that ZipSubmission zips an existing folder into an archive that passes TestZip. It also
 * checks that a missing source folder gives false, an error naming that folder and no zip file.
 * Both outcomes must appear in the log file the test points into the station folder.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "controller/shared/log.h"
#include "controller/shared/submission_zip.h"
#include "tests/servers/local_servers.h"

namespace fs = std::filesystem;

namespace {

TEST(SubmissionZip, ZipsTheFolderFilesAndRefusesAMissingFolder) {
    testservers::TempFolder station("submission_zip");
    fs::create_directories(station.Path() + "logs");
    fs::create_directories(station.Path() + "FTP");
    // The log goes into the station folder so the test can read back what ZipSubmission wrote.
    controller::SetLogFileName(station.Path() + "logs/OrviGUI_test.log");
    testservers::WriteFile(station.Path() + "FTP/CAL_000123.txt", "cal");
    std::string error;
    ASSERT_TRUE(controller::ZipSubmission(station.Path() + "S_01.zip", station.Path() + "FTP", &error)) << error;
    EXPECT_TRUE(zipfile::TestZip(station.Path() + "S_01.zip", &error)) << error;

    EXPECT_FALSE(controller::ZipSubmission(station.Path() + "S_02.zip", station.Path() + "missing/FTP", &error));
    EXPECT_NE(error.find("missing/FTP"), std::string::npos) << error;
    EXPECT_FALSE(fs::exists(station.Path() + "S_02.zip"));
    const std::string log = testservers::ReadFile(station.Path() + "logs/OrviGUI_test.log");
    EXPECT_NE(log.find("Zip.fileName : " + station.Path() + "S_01.zip"), std::string::npos) << log;
    EXPECT_NE(log.find("Zip failed : there is no folder"), std::string::npos) << log;
    // The log name is reset before the folder goes, so later tests do not write into it.
    controller::SetLogFileName("");
}

}  // namespace
