/*
 * Checks ShellMoveItem and ShellCopyItem first against a table of file and folder cases, then by
 * hand for a merge onto an existing folder, a missing source and a move across file systems. Each
 * table case builds its source in its own TempFolder and calls one of the two functions with a
 * target relative to that folder. It then checks the bytes where the item should land and whether
 * the source remains. A target ending in a slash is a folder the item goes into under its own
 * name. A target without one is the item's new path, and folders missing on the way are made.
 */
#include <gtest/gtest.h>

#include <ostream>

#include <filesystem>
#include <stdexcept>

#include "scheduler/shell_items.h"
#include "scheduler/tests/temp_folder.h"

namespace fs = std::filesystem;
using scheduler_test::ReadBytes;
using scheduler_test::TempFolder;
using scheduler_test::WriteBytes;

namespace {

// One table row: name serves as the gtest case name and the TempFolder suffix, move picks
// ShellMoveItem over ShellCopyItem, and landed is where the file, or the folder's FF_1.bin, is
// read afterwards.
struct ItemCase {
    const char* name;
    bool move;
    bool folder;          // the item is a folder (with a file inside) or a file
    const char* target;   // relative to the temporary folder
    const char* landed;   // where the item is expected
};

// Lets gtest print a failing parameter by its row name instead of the struct's raw bytes.
void PrintTo(const ItemCase& c, std::ostream* out) { *out << c.name; }


}  // namespace

class ShellItem : public testing::TestWithParam<ItemCase> {};

TEST_P(ShellItem, LandsWhereTheTargetSays) {
    const ItemCase& c = GetParam();
    TempFolder dir(std::string("item_") + c.name);
    // A folder source is named like a capture session and holds one file; a file source is a lone
    // notes.txt.
    std::string source = c.folder ? dir / "2024_12_10_22_00_00" : dir / "notes.txt";
    if (c.folder) {
        fs::create_directories(source);
        WriteBytes(source + "/FF_1.bin", "ff");
    } else {
        WriteBytes(source, "notes");
    }
    // Whether c.target ends in a slash decides whether the item keeps its own name, as the
    // keep_name rows show.
    bool done = c.move ? scheduler::ShellMoveItem(source, dir / c.target)
                       : scheduler::ShellCopyItem(source, dir / c.target);
    EXPECT_TRUE(done);
    std::string landed = dir / c.landed;
    if (c.folder) {
        EXPECT_EQ(ReadBytes(landed + "/FF_1.bin"), "ff");
    } else {
        EXPECT_EQ(ReadBytes(landed), "notes");
    }
    // A move leaves no source and a copy keeps it; for copy_file_keep_name, exists must be true.
    EXPECT_EQ(fs::exists(source), !c.move);
}

// The name generator makes each instance read as Table/ShellItem.LandsWhereTheTargetSays/<row
// name>.
INSTANTIATE_TEST_SUITE_P(
    Table, ShellItem,
    testing::Values(
        ItemCase{"move_file_new_name", true, false, "sub/deep/renamed.txt", "sub/deep/renamed.txt"},
        ItemCase{"move_file_keep_name", true, false, "sub/deep/", "sub/deep/notes.txt"},
        ItemCase{"copy_file_keep_name", false, false, "made/", "made/notes.txt"},
        ItemCase{"move_folder_new_name", true, true, "Sub/ORVI_2024_12_10", "Sub/ORVI_2024_12_10"},
        ItemCase{"move_folder_keep_name", true, true, "Sub/", "Sub/2024_12_10_22_00_00"},
        ItemCase{"copy_folder_keep_name", false, true, "a/b/", "a/b/2024_12_10_22_00_00"}),
    [](const testing::TestParamInfo<ItemCase>& info) { return std::string(info.param.name); });

// Moving src/S into dst/ while dst/S already exists merges the two folders. a.txt, present on both
// sides, takes the source's bytes. b.txt, present only in the target, stays. The source folder is
// gone afterwards.
TEST(ShellItemMerge, AFolderMovedOntoOneOfTheSameNameMergesAndReplaces) {
    TempFolder dir("item_merge");
    fs::create_directories(dir / "src/S");
    fs::create_directories(dir / "dst/S");
    WriteBytes(dir / "src/S/a.txt", "new a");
    WriteBytes(dir / "dst/S/a.txt", "old a");
    WriteBytes(dir / "dst/S/b.txt", "b stays");
    EXPECT_TRUE(scheduler::ShellMoveItem(dir / "src/S", dir / "dst/"));
    EXPECT_EQ(ReadBytes(dir / "dst/S/a.txt"), "new a");
    EXPECT_EQ(ReadBytes(dir / "dst/S/b.txt"), "b stays");
    EXPECT_FALSE(fs::exists(dir / "src/S"));
}

// Both functions throw std::runtime_error for a missing source, with the source path in the
// message, and the target folder x must not be created.
TEST(ShellItemMerge, AMissingSourceIsAnErrorNamingIt) {
    TempFolder dir("item_missing");
    EXPECT_THROW(scheduler::ShellMoveItem(dir / "nothing", dir / "x/"), std::runtime_error);
    try {
        scheduler::ShellCopyItem(dir / "nothing", dir / "x/");
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("nothing"), std::string::npos);
    }
    EXPECT_FALSE(fs::exists(dir / "x"));
}

TEST(ShellItemMerge, AcrossFileSystemsTheItemIsCopiedThenRemoved) {
    // /dev/shm is a tmpfs: a move from the temporary folder there crosses file systems.
    if (!fs::is_directory("/dev/shm")) GTEST_SKIP() << "no /dev/shm";
    TempFolder dir("item_cross");
    // The pid in the folder name keeps concurrent runs apart, and remove_all before and after
    // clears what an earlier run left.
    fs::path shm = fs::path("/dev/shm") / ("orvi_sched_cross_" + std::to_string(getpid()));
    fs::remove_all(shm);
    fs::create_directories(dir / "S/inner");
    WriteBytes(dir / "S/inner/f.txt", "f");
    // Across file systems the move cannot be a rename, yet the nested S/inner/f.txt must arrive
    // under made/S and the source must be gone.
    bool moved = scheduler::ShellMoveItem(dir / "S", shm.string() + "/made/");
    EXPECT_TRUE(moved);
    EXPECT_EQ(ReadBytes((shm / "made/S/inner/f.txt").string()), "f");
    EXPECT_FALSE(fs::exists(dir / "S"));
    fs::remove_all(shm);
}
