/*
 * Tests how a submission's zips are named and numbered. ZipSerial starts from the count of this
 * submission's zips across the Submitted and Transmitted folders, plus one, and moves up past
 * serials already taken. ZipFileName pads the serial to two digits. SubmissionName puts the camera
 * between a session's date and time, and IsSessionName accepts only the exact
 * "YYYY_MM_DD_hh_mm_ss" form.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "lib/station/zip_serial.h"
#include "tests/servers/local_servers.h"
#include "tests/support/temp_folder.h"
#include "tests/support/files.h"

namespace fs = std::filesystem;

namespace {

const char kName[] = "2024_01_02_000123_03_04_05";

struct SerialCase {
    std::vector<int> submitted;    // serials of zips waiting
    std::vector<int> transmitted;  // serials of zips sent
    const char* expected;          // name of the new zip
};

class ZipSerialTable : public ::testing::TestWithParam<SerialCase> {};

TEST_P(ZipSerialTable, FirstFreeSerialFromTheCount) {
    test_support::TempFolder station("zip_serial");
    const std::string submitted = station.Folder() + "Submitted/", transmitted = station.Folder() + "Transmitted/";
    fs::create_directories(submitted);
    fs::create_directories(transmitted);
    // The zips are named with ZipFileName itself, so the table speaks only in serial numbers.
    for (int k : GetParam().submitted) test_support::WriteAll(submitted + station::ZipFileName(kName, k), "z");
    for (int k : GetParam().transmitted) test_support::WriteAll(transmitted + station::ZipFileName(kName, k), "z");
    // Another submission's zips and other files do not count.
    test_support::WriteAll(submitted + "2024_01_03_000123_03_04_05_01.zip", "z");
    test_support::WriteAll(submitted + "download.zip", "z");

    const int serial = station::ZipSerial(submitted, transmitted, kName);
    EXPECT_EQ(station::ZipFileName(kName, serial), std::string(kName) + GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Serials, ZipSerialTable,
    ::testing::Values(SerialCase{{}, {}, "_01.zip"}, SerialCase{{1}, {2}, "_03.zip"},
                      SerialCase{{1, 2, 3, 4}, {5, 6, 7, 8, 9}, "_10.zip"},
                      // _03 is there though only one zip is counted: k = 2 is free.
                      SerialCase{{3}, {}, "_02.zip"},
                      // Two counted, k = 3 is taken: the next free one.
                      SerialCase{{1}, {3}, "_04.zip"}, SerialCase{{2}, {}, "_03.zip"}));

TEST(ZipSerial, MakesBothFoldersWhenMissing) {
    test_support::TempFolder station("zip_serial");
    // Both folders are created when missing, and with nothing counted the first serial is 1.
    EXPECT_EQ(station::ZipSerial(station.Folder() + "Submitted", station.Folder() + "Transmitted", kName), 1);
    EXPECT_TRUE(fs::is_directory(station.Folder() + "Submitted"));
    EXPECT_TRUE(fs::is_directory(station.Folder() + "Transmitted"));
}

TEST(ZipSerial, SubmissionNameIsDateCameraTime) {
    EXPECT_EQ(station::SubmissionName("2024_01_02_03_04_05", "000123"), "2024_01_02_000123_03_04_05");
}

// Only a session folder's name ("YYYY_MM_DD_hh_mm_ss") is cut into a submission's name.
TEST(ZipSerial, SessionNamesAreDateAndTimeOnly) {
    EXPECT_TRUE(station::IsSessionName("2026_12_15_11_37_44"));
    // Rejected are an empty name, leading text, a space instead of "_", a too short or too long
    // last field, "-" separators, a non-digit, and a plain folder name.
    for (const char* name : {"", "my night 2026_12_15_11_37_44", "2026_12_15 11_37_44", "2026_12_15_11_37_4",
                             "2026_12_15_11_37_444", "2026-12-15_11_37_44", "2026_12_15_11_37_4x", "CapturedFiles"}) {
        EXPECT_FALSE(station::IsSessionName(name)) << name;
    }
}

TEST(ZipSerial, NamesHaveAtLeastTwoDigits) {
    EXPECT_EQ(station::ZipFileName("S", 1), "S_01.zip");
    EXPECT_EQ(station::ZipFileName("S", 9), "S_09.zip");
    EXPECT_EQ(station::ZipFileName("S", 10), "S_10.zip");
    // Two digits are a minimum, not a limit: 100 is written in full.
    EXPECT_EQ(station::ZipFileName("S", 100), "S_100.zip");
}

}  // namespace
