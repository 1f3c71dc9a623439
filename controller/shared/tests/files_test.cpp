/*
 * Tests the station file helpers against real files in temporary folders: case-blind mask
 * matching, sorted listings and counts, and newest-file choice by two-second times. They also
 * cover the log's header and line format, folder and file moves and copies, and renaming that
 * never replaces a file. Folder and file names are matched ignoring case throughout. Tests that
 * read the log point SetLogFileName at a folder they make first.
 */
#include <gtest/gtest.h>
#include <utime.h>

#include <filesystem>
#include <string>
#include <vector>

#include "controller/shared/listings.h"
#include "controller/shared/log.h"
#include "controller/shared/shell_files.h"
#include "platform/os/listing.h"
#include "shared_test_support.h"

namespace fs = std::filesystem;
using controller::testing::ReadFile;
using controller::testing::TempFolder;
using controller::testing::WriteFile;

namespace {

// Sets both access and modification time. The ASSERT stops the calling test when utime fails.
void SetTime(const fs::path& path, time_t seconds) {
    utimbuf times{seconds, seconds};
    ASSERT_EQ(utime(path.c_str(), &times), 0);
}

// Reduces full paths to file names, so the expected lists do not depend on the temporary folder.
std::vector<std::string> Names(const std::vector<std::string>& paths) {
    std::vector<std::string> names;
    for (const std::string& p : paths) names.push_back(fs::path(p).filename().string());
    return names;
}

struct MaskCase {
    const char* name;
    const char* mask;
    bool matches;
};

// Makes gtest print a case as "name ~ mask" in parameter names and failures.
void PrintTo(const MaskCase& c, std::ostream* out) { *out << c.name << " ~ " << c.mask; }

class MaskCases : public ::testing::TestWithParam<MaskCase> {};

TEST_P(MaskCases, MatchIgnoringCase) {
    EXPECT_EQ(os::MatchesMask(GetParam().name, GetParam().mask), GetParam().matches)
        << GetParam().name << " ~ " << GetParam().mask;
}

// The mask must cover the whole name, so ".part" fails. '?' takes exactly one character, so "a"
// fails "a?" and the five-digit "22000" fails "22000?". "*.*" matches "README", which has no dot.
INSTANTIATE_TEST_SUITE_P(Table, MaskCases,
                         ::testing::Values(MaskCase{"cal_b.txt", "Cal_*.txt", true},
                                           MaskCase{"CAL_a.TXT", "Cal_*.txt", true},
                                           MaskCase{"README", "*.*", true},
                                           MaskCase{"FF_001001_x.bin", "FF_*.bin", true},
                                           MaskCase{"FF_001001_x.bin.part", "FF_*.bin", false},
                                           MaskCase{"FF_001001_220005_x.bin", "*_22000?_*.bin", true},
                                           MaskCase{"FF_001001_22000_x.bin", "*_22000?_*.bin", false},
                                           MaskCase{"ab", "a?", true},
                                           MaskCase{"a", "a?", false}));

// ListFiles gives full paths sorted ignoring case. It skips a folder whose name fits the mask and
// a file that does not. AddFileNames with the same mask in other case gives bare names in the same
// order.
TEST(Listings, SortByNameIgnoringCase) {
    TempFolder folder("sort");
    fs::path cal = folder.path() / "Cal";
    for (const char* name : {"cal_b.txt", "CAL_a.txt", "Cal_c.txt", "other.txt"}) WriteFile(cal / name, "x");
    fs::create_directories(cal / "Cal_folder.txt");
    std::vector<std::string> list;
    controller::ListFiles(list, cal.string(), "Cal_*.txt");
    EXPECT_EQ(Names(list), (std::vector<std::string>{"CAL_a.txt", "cal_b.txt", "Cal_c.txt"}));
    EXPECT_EQ(list.front(), cal.string() + "/CAL_a.txt");
    std::vector<std::string> names;
    controller::AddFileNames(cal.string() + "/", "CAL_*", names);
    EXPECT_EQ(names, (std::vector<std::string>{"CAL_a.txt", "cal_b.txt", "Cal_c.txt"}));
}

// Subfolders come back as sorted names, and the loose file is skipped. The ".BIN" file counts as a
// bin file, every file counts as archived, and a missing folder counts 0.
TEST(Listings, SubfoldersAndCounts) {
    TempFolder folder("subfolders");
    fs::path captured = folder.path() / "CapturedFiles";
    fs::create_directories(captured / "2019_04_22_22_01_12");
    fs::create_directories(captured / "2019_04_21_22_01_12");
    WriteFile(captured / "2019_04_21_22_01_12" / "FF_001001_a.bin", "x");
    WriteFile(captured / "2019_04_21_22_01_12" / "FF_001001_b.BIN", "x");
    WriteFile(captured / "2019_04_21_22_01_12" / "notes.txt", "x");
    WriteFile(captured / "loose.txt", "x");
    std::vector<std::string> sessions;
    controller::ListSubfolders(captured.string(), sessions);
    EXPECT_EQ(sessions, (std::vector<std::string>{"2019_04_21_22_01_12", "2019_04_22_22_01_12"}));
    EXPECT_EQ(controller::CountBinFiles((captured / "2019_04_21_22_01_12").string()), 2);
    EXPECT_EQ(controller::CountArchivedFilesInFolder((captured / "2019_04_21_22_01_12").string()), 3);
    EXPECT_EQ(controller::CountArchivedFilesInFolder((captured / "missing").string()), 0);
}

// A missing folder counts as not empty.
TEST(Listings, DirectoryIsEmpty) {
    TempFolder folder("empty");
    fs::create_directories(folder.path() / "none");
    WriteFile(folder.path() / "one" / "file.txt", "x");
    EXPECT_TRUE(controller::DirectoryIsEmpty((folder.path() / "none").string()));
    EXPECT_FALSE(controller::DirectoryIsEmpty((folder.path() / "one").string()));
    EXPECT_FALSE(controller::DirectoryIsEmpty((folder.path() / "missing").string()));
}

// Times are compared in two-second steps: even and even+1 tie, and the tie goes to Cal_a.txt,
// listed first. At even+2, Cal_b.txt is newer. With no match, the name is cleared, not left stale.
TEST(Listings, NewestFileComparesTwoSecondTimesAndTheFirstListedWinsTies) {
    TempFolder folder("newest");
    fs::path cal = folder.path() / "Cal";
    WriteFile(cal / "Cal_b.txt", "x");
    WriteFile(cal / "Cal_a.txt", "x");
    WriteFile(cal / "Cal_old.txt", "x");
    time_t even = 1700000000;  // an even second
    SetTime(cal / "Cal_b.txt", even + 1);
    SetTime(cal / "Cal_a.txt", even);
    SetTime(cal / "Cal_old.txt", even - 10);
    std::string name = "stale";
    controller::NewestFile(cal.string(), "Cal_*.txt", name);
    EXPECT_EQ(name, "Cal_a.txt");  // the same two-second time as Cal_b.txt, and listed first
    SetTime(cal / "Cal_b.txt", even + 2);
    controller::NewestFile(cal.string(), "Cal_*.txt", name);
    EXPECT_EQ(name, "Cal_b.txt");
    controller::NewestFile(cal.string(), "none_*.txt", name);
    EXPECT_EQ(name, "");
}

// With the flag false, neither copy is found and the result is cleared. With true, the lower-case
// name still finds the file, and a/deep comes before b/, the "a" branch being searched through
// first.
TEST(Listings, FindFileRecursiveDepthFirst) {
    TempFolder folder("find");
    WriteFile(folder.path() / "a" / "deep" / "Kolvar_inspect.exe", "x");
    WriteFile(folder.path() / "b" / "Kolvar_inspect.exe", "x");
    std::string result = "stale";
    controller::FindFileRecursive(folder.str(), "Kolvar_inspect.exe", false, result);
    EXPECT_EQ(result, "");
    controller::FindFileRecursive(folder.str(), "kolvar_inspect.exe", true, result);
    EXPECT_EQ(result, folder.str() + "/a/deep/Kolvar_inspect.exe");
}

// Only matching files in the folder itself go; the one in sub stays.
TEST(Listings, DeleteFilesByMaskKeepsSubfolders) {
    TempFolder folder("delete");
    WriteFile(folder.path() / "FF_1.bin", "x");
    WriteFile(folder.path() / "keep.txt", "x");
    WriteFile(folder.path() / "sub" / "FF_2.bin", "x");
    controller::DeleteFilesByMask(folder.str(), "*.bin");
    EXPECT_FALSE(fs::exists(folder.path() / "FF_1.bin"));
    EXPECT_TRUE(fs::exists(folder.path() / "keep.txt"));
    EXPECT_TRUE(fs::exists(folder.path() / "sub" / "FF_2.bin"));
}

// A file of bare CR LF lines has no text, and a missing file throws instead of returning false.
TEST(Listings, FileHasText) {
    TempFolder folder("text");
    WriteFile(folder.path() / "empty.txt", "\r\n\r\n");
    WriteFile(folder.path() / "notes.txt", "\r\nclouds\r\n");
    EXPECT_FALSE(controller::FileHasText((folder.path() / "empty.txt").string()));
    EXPECT_TRUE(controller::FileHasText((folder.path() / "notes.txt").string()));
    EXPECT_THROW(controller::FileHasText((folder.path() / "missing.txt").string()), std::runtime_error);
}

// "Logs" in the name resolves to the existing "logs" folder. The first line writes a four-line
// header before it, and each line is "yyyy/mm/dd hh:mm:ss: message" ending in CR LF.
TEST(Log, HeaderThenDatedLinesWithCrLf) {
    TempFolder folder("log");
    fs::create_directories(folder.path() / "logs");
    controller::SetLogFileName((folder.path() / "Logs" / "OrviGUI20261214.log").string());  // finds logs
    controller::WriteLogLine("-------procedure FormCreate-----------");
    controller::WriteLogLine("second");
    std::string text = ReadFile(folder.path() / "logs" / "OrviGUI20261214.log");
    std::vector<std::string> lines;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find("\r\n", pos);
        ASSERT_NE(end, std::string::npos) << "every line ends with CR LF";
        lines.push_back(text.substr(pos, end - pos));
        pos = end + 2;
    }
    ASSERT_EQ(lines.size(), 6u);
    // 80 characters: two slashes, 76 dashes, two slashes.
    const std::string rule = "//" + std::string(76, '-') + "//";
    EXPECT_EQ(lines[0], rule);
    EXPECT_EQ(lines[1].rfind("This Logfile was created on ", 0), 0u);
    EXPECT_EQ(lines[2], rule);
    EXPECT_EQ(lines[3], "");
    // "yyyy/mm/dd hh:mm:ss: message"
    ASSERT_GE(lines[4].size(), 21u);
    EXPECT_EQ(lines[4][4], '/');
    EXPECT_EQ(lines[4][7], '/');
    EXPECT_EQ(lines[4][13], ':');
    // The date and time take 19 characters, so the message follows at index 19 after ": ".
    EXPECT_EQ(lines[4].substr(19), ": -------procedure FormCreate-----------");
    EXPECT_EQ(lines[5].substr(19), ": second");
}

// Without a logs folder the lines are dropped, and neither writing nor CreateLogFile makes the
// folder.
TEST(Log, MissingFolderDropsLines) {
    TempFolder folder("nolog");
    controller::SetLogFileName((folder.path() / "logs" / "OrviGUI.log").string());
    controller::WriteLogLine("dropped");
    controller::CreateLogFile();
    EXPECT_FALSE(fs::exists(folder.path() / "logs"));
}

// Every field is zero-padded; the name form drops all separators.
TEST(Log, NameText) {
    os::LocalTime t;
    t.year = 2019;
    t.month = 4;
    t.day = 2;
    t.hour = 3;
    t.minute = 4;
    t.second = 5;
    EXPECT_EQ(controller::DateTimeText(t), "2019/04/02 03:04:05");
    EXPECT_EQ(controller::DateTimeNameText(t), "20190402030405");
}

// The missing parents of the target are made, and the source folder is gone after the move.
TEST(MoveFolder, ToAMissingDeepTargetMakesItsParents) {
    TempFolder folder("movedeep");
    WriteFile(folder.path() / "CapturedFiles" / "S" / "FF_1.bin", "ff");
    std::string target = (folder.path() / "SubmissionFiles" / "X" / "CapturedFiles" / "S").string();
    EXPECT_TRUE(controller::MoveFolder((folder.path() / "CapturedFiles" / "S").string(), target));
    EXPECT_EQ(ReadFile(fs::path(target) / "FF_1.bin"), "ff");
    EXPECT_FALSE(fs::exists(folder.path() / "CapturedFiles" / "S"));
}

// The moved "Logs" folder is merged into the existing "logs", matched ignoring case. The moved
// same.log replaces the station's, other files stay, and no second "Logs" folder appears.
TEST(MoveFolder, IntoAnExistingFolderMergesLogsIntoLogs) {
    TempFolder folder("merge");
    fs::path station = folder.path() / "ORVI";
    WriteFile(station / "logs" / "OrviGUI_old.log", "old");
    WriteFile(station / "logs" / "same.log", "station");
    WriteFile(station / "SubmissionFiles" / "X" / "Logs" / "OrviGUI_X.log", "session");
    WriteFile(station / "SubmissionFiles" / "X" / "Logs" / "same.log", "submission");
    EXPECT_TRUE(controller::MoveFolder((station / "SubmissionFiles" / "X" / "Logs").string(), station.string()));
    EXPECT_EQ(ReadFile(station / "logs" / "OrviGUI_old.log"), "old");
    EXPECT_EQ(ReadFile(station / "logs" / "OrviGUI_X.log"), "session");
    EXPECT_EQ(ReadFile(station / "logs" / "same.log"), "submission");
    EXPECT_FALSE(fs::exists(station / "SubmissionFiles" / "X" / "Logs"));
    EXPECT_FALSE(fs::exists(station / "Logs"));
}

TEST(MoveFolder, MissingSourceFails) {
    TempFolder folder("movemissing");
    EXPECT_FALSE(controller::MoveFolder((folder.path() / "none").string(), (folder.path() / "t").string()));
}

// With one name taken, the test expects code 80: the taken file is left on both sides while
// B_01.zip still moves. A mask matching nothing gives 2. Each code is logged as "Result Move
// Files: <code>".
TEST(MoveFiles, NeverReplacesAFile) {
    TempFolder folder("movefiles");
    fs::create_directories(folder.path() / "logs");
    controller::SetLogFileName((folder.path() / "logs" / "test.log").string());
    WriteFile(folder.path() / "Submitted" / "A_01.zip", "new");
    WriteFile(folder.path() / "Submitted" / "B_01.zip", "b");
    WriteFile(folder.path() / "Transmitted" / "A_01.zip", "kept");
    int code = controller::MoveFiles((folder.path() / "Submitted" / "*.zip").string(),
                                     (folder.path() / "Transmitted").string());
    EXPECT_EQ(code, 80);
    EXPECT_EQ(ReadFile(folder.path() / "Transmitted" / "A_01.zip"), "kept");
    EXPECT_EQ(ReadFile(folder.path() / "Submitted" / "A_01.zip"), "new");
    EXPECT_EQ(ReadFile(folder.path() / "Transmitted" / "B_01.zip"), "b");
    EXPECT_EQ(controller::MoveFiles((folder.path() / "Submitted" / "none*.zip").string(),
                                    (folder.path() / "Transmitted").string()),
              2);
    std::string log = ReadFile(folder.path() / "logs" / "test.log");
    EXPECT_NE(log.find("Result Move Files: 80"), std::string::npos);
    EXPECT_NE(log.find("Result Move Files: 2"), std::string::npos);
}

// The mask matches ".BMP" too. An existing target file is overwritten, and a source that cannot be
// copied is logged, not thrown.
TEST(CopyFiles, CopiesMaskIntoAMadeFolderOverwritingAndLogsFailures) {
    TempFolder folder("copy");
    fs::create_directories(folder.path() / "logs");
    controller::SetLogFileName((folder.path() / "logs" / "test.log").string());
    WriteFile(folder.path() / "Confirmed" / "a.bmp", "a");
    WriteFile(folder.path() / "Confirmed" / "B.BMP", "b");
    WriteFile(folder.path() / "Confirmed" / "c.txt", "c");
    WriteFile(folder.path() / "Sub" / "FTP" / "a.bmp", "old");
    controller::CopyFiles((folder.path() / "Confirmed" / "*.bmp").string(), (folder.path() / "Sub" / "FTP").string());
    EXPECT_EQ(ReadFile(folder.path() / "Sub" / "FTP" / "a.bmp"), "a");
    EXPECT_EQ(ReadFile(folder.path() / "Sub" / "FTP" / "B.BMP"), "b");
    EXPECT_FALSE(fs::exists(folder.path() / "Sub" / "FTP" / "c.txt"));
    controller::CopyFiles((folder.path() / "Confirmed" / "CameraTimeOffsets.txt").string(),
                          (folder.path() / "New" / "FTP").string());
    std::string log = ReadFile(folder.path() / "logs" / "test.log");
    EXPECT_NE(log.find("CopyFiles source : " + (folder.path() / "Confirmed" / "*.bmp").string()), std::string::npos);
    EXPECT_NE(log.find("CopyFiles failed : " + (folder.path() / "Confirmed" / "CameraTimeOffsets.txt").string()),
              std::string::npos);
}

// A taken name gives false with a reason and leaves the target as it was. The error pointer may be
// omitted.
TEST(RenameNoReplace, RefusesATakenName) {
    TempFolder folder("rename");
    WriteFile(folder.path() / "a.log", "a");
    WriteFile(folder.path() / "b.log", "b");
    std::string why;
    EXPECT_FALSE(controller::RenameNoReplace((folder.path() / "a.log").string(), (folder.path() / "b.log").string(), &why));
    EXPECT_FALSE(why.empty());
    EXPECT_EQ(ReadFile(folder.path() / "b.log"), "b");
    EXPECT_TRUE(controller::RenameNoReplace((folder.path() / "a.log").string(), (folder.path() / "c.log").string()));
    EXPECT_EQ(ReadFile(folder.path() / "c.log"), "a");
}

}  // namespace
