/*
 * Tests mask matching, the order and error handling of ListFiles, and the tie rule of
 * NameLessIgnoringCase.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/os/listing.h"

namespace fs = std::filesystem;

// The rows cover case-blind letters, a mask that must reach the name's end ("FF_1.bin.bad"), a '?'
// with no character to take, and an empty mask that matches only an empty name.
TEST(Listing, MasksMatchIgnoringCase) {
    struct Case {
        const char* name;
        const char* mask;
        bool matches;
    } cases[] = {
        {"FF_000123_20181022_031505_123_0012544.bin", "FF*.bin", true},
        {"ff_000123_20181022_031505_123_0012544.BIN", "FF*.bin", true},
        {"FF.bin", "FF*.bin", true},
        {"FF_1.bin.bad", "FF*.bin", false},
        {"XFF_1.bin", "FF*.bin", false},
        {"CAL_000123_x.txt", "CAL_000123*.txt", true},
        {"CAL123_x.txt", "CAL_000123*.txt", false},
        {"abc", "a?c", true},
        {"ac", "a?c", false},
        {"aXbXc", "a*b*c", true},
        {"aXbXd", "a*b*c", false},
        {"", "*", true},
        {"x", "", false},
        {"FTPdetectinfo_0001.txt", "ftpdetectinfo_*.txt", true},
    };
    for (const Case& c : cases) EXPECT_EQ(os::MatchesMask(c.name, c.mask), c.matches) << c.name << " " << c.mask;
}

TEST(Listing, ListsMatchingFilesInNameOrderIgnoringCaseAndSkipsFolders) {
    // The process id keeps concurrent runs apart; removing first clears leftovers of an earlier
    // run.
    fs::path dir = fs::temp_directory_path() / ("orvi_os_listing_" + std::to_string(getpid()));
    fs::remove_all(dir);
    // A folder whose name matches the mask, to show that only regular files are listed.
    fs::create_directories(dir / "FF_folder.bin");
    for (const char* name : {"ff_b.bin", "FF_a.bin", "FF_C.BIN", "FF_c.bin.bad", "notes.txt", "FFa.bin"})
        std::ofstream(dir / name) << "x";
    std::string error;
    std::vector<std::string> names = os::ListFiles(dir.string() + "/", "FF*.bin", &error);
    // Upper-cased, 'A' (0x41) sorts before '_' (0x5F): "FFa" comes first.
    std::vector<std::string> expected{"FFa.bin", "FF_a.bin", "ff_b.bin", "FF_C.BIN"};
    EXPECT_EQ(names, expected);
    EXPECT_TRUE(error.empty());

    // A missing folder gives an empty list and an error that names the folder.
    EXPECT_TRUE(os::ListFiles((dir / "missing").string(), "*", &error).empty());
    EXPECT_NE(error.find("missing"), std::string::npos);
    fs::remove_all(dir);
}

TEST(Listing, NamesEqualButForCaseKeepAFixedOrder) {
    EXPECT_TRUE(os::NameLessIgnoringCase("ab", "AC"));
    // Equal but for case, byte order decides: 'A' sorts before 'a'.
    EXPECT_TRUE(os::NameLessIgnoringCase("AB", "ab"));
    EXPECT_FALSE(os::NameLessIgnoringCase("ab", "AB"));
    EXPECT_TRUE(os::NameLessIgnoringCase("a", "ab"));
    EXPECT_FALSE(os::NameLessIgnoringCase("ab", "ab"));
}
