/*
 * Tests ReplaceLineInFile, which changes every occurrence of a text, ignoring case, in the first
 * line that contains it and writes every line back CR LF ended through a work file named by
 * NewFileName. A missing file, a work file that cannot be written, or one that cannot take the
 * original's place each give false with an error naming the cause, leave the original's bytes as
 * they were, and leave no work file behind.
 */
#include <gtest/gtest.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <filesystem>

#include "scheduler/replace_line.h"
#include "scheduler/tests/temp_folder.h"

using scheduler_test::ReadBytes;
using scheduler_test::TempFolder;
using scheduler_test::WriteBytes;

namespace {

// Two lines hold the search word in different case, so the tests can show that only the first is
// changed.
const char kDetections[] =
    "Meteor Count = 2\r\n"
    "Processed with Spotter on Cal_000101.txt\r\n"
    "FF_000101_20241210_230000_000_0000256.bin\r\n"
    "Processed with SPOTTER again on cal_000101.txt\r\n";

// Sets or clears the immutable flag; false when the file system or our rights do not allow it.
bool SetImmutable(const std::string& path, bool on) {
    // Changing FS_IMMUTABLE_FL needs a file system that supports the flag and the right to change
    // it, so a failed open or ioctl makes the caller skip.
    int fd = open(path.c_str(), O_RDONLY);
    if (fd < 0) return false;
    int flags = 0;
    bool ok = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (ok) {
        // Only the immutable bit changes; the other flags read back are kept.
        flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        ok = ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    close(fd);
    return ok;
}

}  // namespace

TEST(ReplaceLineInFile, ChangesOnlyTheFirstMatchingLineIgnoringCase) {
    TempFolder dir("replace");
    std::string file = dir / "FTPdetectinfo_000101.txt";
    WriteBytes(file, kDetections);
    std::string error;
    // "spotter" must match "Spotter" in the second line.
    ASSERT_TRUE(scheduler::ReplaceLineInFile(file, "spotter", "platesky", &error)) << error;
    EXPECT_EQ(ReadBytes(file),
              "Meteor Count = 2\r\n"
              "Processed with platesky on Cal_000101.txt\r\n"
              "FF_000101_20241210_230000_000_0000256.bin\r\n"
              "Processed with SPOTTER again on cal_000101.txt\r\n");
    // The work file, FTPdetectinfo_000101.new, is gone after a successful replacement.
    EXPECT_FALSE(std::filesystem::exists(dir / "FTPdetectinfo_000101.new"));
}

TEST(ReplaceLineInFile, ReplacesEveryOccurrenceInThatLineAndWritesCrLf) {
    TempFolder dir("replace_all");
    std::string file = dir / "a.txt";
    // The input has LF endings and no final newline; every line, the last one too, comes back CR
    // LF ended.
    WriteBytes(file, "x\nCAL cal Cal\nend");
    ASSERT_TRUE(scheduler::ReplaceLineInFile(file, "cal", "K"));
    EXPECT_EQ(ReadBytes(file), "x\r\nK K K\r\nend\r\n");
}

TEST(ReplaceLineInFile, NoMatchLeavesTheLinesAsTheyWere) {
    TempFolder dir("replace_none");
    std::string file = dir / "a.txt";
    WriteBytes(file, kDetections);
    // No match still counts as success, with the bytes unchanged.
    ASSERT_TRUE(scheduler::ReplaceLineInFile(file, "nothing like it", "x"));
    EXPECT_EQ(ReadBytes(file), kDetections);
}

TEST(ReplaceLineInFile, AMissingFileIsReportedAndNothingIsMade) {
    TempFolder dir("replace_missing");
    std::string error;
    EXPECT_FALSE(scheduler::ReplaceLineInFile(dir / "gone.txt", "a", "b", &error));
    EXPECT_NE(error.find("gone.txt"), std::string::npos);
    // The folder stays empty: no work file is made for a missing file.
    EXPECT_TRUE(std::filesystem::is_empty(dir.Path()));
}

TEST(ReplaceLineInFile, KeepsTheOriginalWhenTheNewFileCannotBeWritten) {
    TempFolder dir("replace_blocked");
    std::string file = dir / "FTPdetectinfo_000101.txt";
    WriteBytes(file, kDetections);
    // A non-empty folder in the work file's place makes the work file impossible to write.
    std::filesystem::create_directories(dir / "FTPdetectinfo_000101.new/inside");
    std::string error;
    EXPECT_FALSE(scheduler::ReplaceLineInFile(file, "spotter", "platesky", &error));
    EXPECT_NE(error.find(".new"), std::string::npos) << error;
    EXPECT_EQ(ReadBytes(file), kDetections);
}

TEST(ReplaceLineInFile, KeepsTheOriginalWhenTheNewFileCannotReplaceIt) {
    TempFolder dir("replace_immutable");
    std::string file = dir / "FTPdetectinfo_000101.txt";
    WriteBytes(file, kDetections);
    // The test is skipped where the flag cannot be set.
    if (!SetImmutable(file, true)) GTEST_SKIP() << "cannot make a file immutable here";
    std::string error;
    bool replaced = scheduler::ReplaceLineInFile(file, "spotter", "platesky", &error);
    // The flag is cleared before the checks, so the file can be removed afterwards even when a
    // check fails.
    SetImmutable(file, false);
    EXPECT_FALSE(replaced);
    EXPECT_NE(error.find("Cannot replace"), std::string::npos) << error;
    EXPECT_EQ(ReadBytes(file), kDetections);
    // The work file is removed when it cannot take the original's place.
    EXPECT_FALSE(std::filesystem::exists(dir / "FTPdetectinfo_000101.new"));
}

TEST(ReplaceLineInFile, NewFileNameTakesThePlaceOfTheExtension) {
    // The extension is replaced by .new.
    EXPECT_EQ(scheduler::NewFileName("/s/FTPdetectinfo_1.txt"), "/s/FTPdetectinfo_1.new");
    // A name with no extension gets .new appended.
    EXPECT_EQ(scheduler::NewFileName("/s/notes"), "/s/notes.new");
    // A name already ending in .new gets a second .new.
    EXPECT_EQ(scheduler::NewFileName("/s/x.new"), "/s/x.new.new");
}
