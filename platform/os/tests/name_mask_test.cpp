/*
 * Runs a table of mask cases through MaskMatches, and checks ListNames' kinds, order and
 * missing-folder result against a scratch folder.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <unistd.h>

#include "platform/os/name_mask.h"

namespace fs = std::filesystem;

struct MaskCase {
    const char* name;
    const char* mask;
    bool matches;
};

// Each MaskCase value becomes its own test, so a failing row is reported on its own.
class NameMaskTable : public ::testing::TestWithParam<MaskCase> {};

TEST_P(NameMaskTable, MatchesIgnoringCase) {
    const MaskCase& c = GetParam();
    EXPECT_EQ(os::MaskMatches(c.name, c.mask), c.matches) << c.name << " against " << c.mask;
}

INSTANTIATE_TEST_SUITE_P(
    NameMasks, NameMaskTable,
    ::testing::Values(MaskCase{"2024_01_02_000123_03_04_05_01.zip", "*.zip", true},
                      MaskCase{"A.ZIP", "*.zip", true}, MaskCase{"a.zip.part", "*.zip", false},
                      MaskCase{"download", "*.*", true}, MaskCase{"", "*", true},
                      MaskCase{"User_Notables_000123.txt", "user_notables_*.txt", true},
                      MaskCase{"User_Notables.txt", "User_Notables_*.txt", false},
                      MaskCase{"x_01.zip", "x_??.zip", true}, MaskCase{"x_100.zip", "x_??.zip", false},
                      MaskCase{"abcabcabd", "*abd", true}, MaskCase{"abc", "a*b*c*", true},
                      MaskCase{"abc", "a*d", false}));

TEST(NameMaskListing, ListsFilesOrFoldersSortedIgnoringCase) {
    fs::path dir = fs::temp_directory_path() / ("orvi_listing_" + std::to_string(getpid()));
    // The folder name ends in ".zip" so that a Files listing with "*.zip" must skip it.
    fs::create_directories(dir / "sub.zip");
    for (const char* name : {"b.zip", "A.zip", "c.ZIP", "d.txt"}) std::ofstream(dir / name) << "x";

    EXPECT_EQ(os::ListNames(dir.string() + "/", "*.zip"),
              (std::vector<std::string>{"A.zip", "b.zip", "c.ZIP"}));
    EXPECT_EQ(os::ListNames(dir.string(), "*", os::EntryKind::Folders), std::vector<std::string>{"sub.zip"});
    // Any counts the folder "sub.zip" with the three zip files while "d.txt" stays out: 4 names.
    EXPECT_EQ(os::ListNames(dir.string(), "*.zip", os::EntryKind::Any).size(), 4u);
    EXPECT_TRUE(os::ListNames((dir / "missing").string(), "*").empty());
    fs::remove_all(dir);
}
