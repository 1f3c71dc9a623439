/*
 * Tests of the station's listing, log and file-moving helpers. Each test builds its files inside a
 * TempFolder, calls one helper and checks the result by reading files back, by names or by the
 * log's text. Tests that check log lines first point the log at a file in their own temporary logs
 * folder with SetLogFileName, so the log lines land where ReadAll can find them. Mask matching is
 * checked by a parameterised table; the rest are plain tests, each on its own folder.
 */
#include <gtest/gtest.h>
#include <utime.h>

#include <filesystem>
#include <string>
#include <vector>

#include "lib/station/listings.h"
#include "lib/station/log.h"
#include "lib/station/shell_files.h"
#include "base/listing.h"
#include "shared_test_support.h"

namespace fs = std::filesystem;
using station::testing::ReadAll;
using station::testing::TempFolder;
using station::testing::WriteAll;

namespace {

// Sets both the access and the modification time to the given seconds; a failing utime fails the
// test, but ASSERT in a helper only returns from the helper, not from the test.
void SetTime(const fs::path& path, time_t seconds) {
    utimbuf times{seconds, seconds};
    ASSERT_EQ(utime(path.c_str(), &times), 0);
}

// Keeps only the last part of each path, so an expected order can be written without the temporary
// folder's path.
std::vector<std::string> Names(const std::vector<std::string>& paths) {
    std::vector<std::string> names;
    for (const std::string& p : paths) names.push_back(fs::path(p).filename().string());
    return names;
}

// One row of the mask table: a name, a mask, and whether the name should match.
struct MaskCase {
    const char* name;
    const char* mask;
    bool matches;
};

// Lets gtest print a failing row as "name ~ mask" instead of the struct's bytes.
void PrintTo(const MaskCase& c, std::ostream* out) { *out << c.name << " ~ " << c.mask; }

class MaskCases : public ::testing::TestWithParam<MaskCase> {};

TEST_P(MaskCases, MatchIgnoringCase) {
    EXPECT_EQ(os::MatchesMask(GetParam().name, GetParam().mask), GetParam().matches)
        << GetParam().name << " ~ " << GetParam().mask;
}

// Case is ignored in both name and extension; "*.*" matches a name without a dot; the mask must
// cover the whole name, so a trailing ".part" fails; "?" takes exactly one character, so "22000"
// followed directly by "_" and the bare "a" both fail.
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

// ListFiles gives full paths of files only (the folder Cal_folder.txt matches the mask but is left
// out), sorted ignoring case, so CAL_a comes before cal_b; AddFileNames gives bare names for the
// same files.
TEST(Listings, SortByNameIgnoringCase) {
    TempFolder folder("sort");
    fs::path cal = folder.Path() / "Cal";
    for (const char* name : {"cal_b.txt", "CAL_a.txt", "Cal_c.txt", "other.txt"}) WriteAll(cal / name, "x");
    fs::create_directories(cal / "Cal_folder.txt");
    std::vector<std::string> list;
    station::ListFiles(list, cal.string(), "Cal_*.txt");
    EXPECT_EQ(Names(list), (std::vector<std::string>{"CAL_a.txt", "cal_b.txt", "Cal_c.txt"}));
    EXPECT_EQ(list.front(), cal.string() + "/CAL_a.txt");
    std::vector<std::string> names;
    station::AddFileNames(cal.string() + "/", "CAL_*", names);
    EXPECT_EQ(names, (std::vector<std::string>{"CAL_a.txt", "cal_b.txt", "Cal_c.txt"}));
}

// Only folders are listed, in name order (loose.txt is left out). CountBinFiles counts ".bin"
// ignoring case, 2 of the 3 files; CountArchivedFilesInFolder counts all 3, and 0 for a folder
// that does not exist.
TEST(Listings, SubfoldersAndCounts) {
    TempFolder folder("subfolders");
    fs::path captured = folder.Path() / "CapturedFiles";
    fs::create_directories(captured / "2019_04_22_22_01_12");
    fs::create_directories(captured / "2019_04_21_22_01_12");
    WriteAll(captured / "2019_04_21_22_01_12" / "FF_001001_a.bin", "x");
    WriteAll(captured / "2019_04_21_22_01_12" / "FF_001001_b.BIN", "x");
    WriteAll(captured / "2019_04_21_22_01_12" / "notes.txt", "x");
    WriteAll(captured / "loose.txt", "x");
    std::vector<std::string> sessions;
    station::ListSubfolders(captured.string(), sessions);
    EXPECT_EQ(sessions, (std::vector<std::string>{"2019_04_21_22_01_12", "2019_04_22_22_01_12"}));
    EXPECT_EQ(station::CountBinFiles((captured / "2019_04_21_22_01_12").string()), 2);
    EXPECT_EQ(station::CountArchivedFilesInFolder((captured / "2019_04_21_22_01_12").string()), 3);
    EXPECT_EQ(station::CountArchivedFilesInFolder((captured / "missing").string()), 0);
}

// A folder that does not exist counts as not empty.
TEST(Listings, DirectoryIsEmpty) {
    TempFolder folder("empty");
    fs::create_directories(folder.Path() / "none");
    WriteAll(folder.Path() / "one" / "file.txt", "x");
    EXPECT_TRUE(station::DirectoryIsEmpty((folder.Path() / "none").string()));
    EXPECT_FALSE(station::DirectoryIsEmpty((folder.Path() / "one").string()));
    EXPECT_FALSE(station::DirectoryIsEmpty((folder.Path() / "missing").string()));
}

// File times are compared in two-second steps: even and even+1 share a step, so Cal_a and Cal_b
// tie and the first in the case-ignoring name order wins; at even+2 Cal_b is newer. No match sets
// the name to "" rather than leaving the earlier value.
TEST(Listings, NewestFileComparesTwoSecondTimesAndTheFirstListedWinsTies) {
    TempFolder folder("newest");
    fs::path cal = folder.Path() / "Cal";
    WriteAll(cal / "Cal_b.txt", "x");
    WriteAll(cal / "Cal_a.txt", "x");
    WriteAll(cal / "Cal_old.txt", "x");
    // Starting from an even count, the +1 of Cal_b falls in the same two-second step and the +2 in
    // the next one.
    time_t even = 1700000000;  // an even second
    SetTime(cal / "Cal_b.txt", even + 1);
    SetTime(cal / "Cal_a.txt", even);
    SetTime(cal / "Cal_old.txt", even - 10);
    std::string name = "stale";
    station::NewestFile(cal.string(), "Cal_*.txt", name);
    EXPECT_EQ(name, "Cal_a.txt");  // the same two-second time as Cal_b.txt, and listed first
    SetTime(cal / "Cal_b.txt", even + 2);
    station::NewestFile(cal.string(), "Cal_*.txt", name);
    EXPECT_EQ(name, "Cal_b.txt");
    station::NewestFile(cal.string(), "none_*.txt", name);
    EXPECT_EQ(name, "");
}

// With false the file is not found, though it lies below the top folder; with true the lowercase
// name still matches, and a/deep is searched fully before b, so the deeper file wins.
TEST(Listings, FindFileRecursiveDepthFirst) {
    TempFolder folder("find");
    WriteAll(folder.Path() / "a" / "deep" / "Kolvar_inspect.exe", "x");
    WriteAll(folder.Path() / "b" / "Kolvar_inspect.exe", "x");
    std::string result = "stale";
    station::FindFileRecursive(folder.Path().string(), "Kolvar_inspect.exe", false, result);
    EXPECT_EQ(result, "");
    station::FindFileRecursive(folder.Path().string(), "kolvar_inspect.exe", true, result);
    EXPECT_EQ(result, folder.Path().string() + "/a/deep/Kolvar_inspect.exe");
}

// Only the top folder's files are removed; a matching file in a subfolder stays.
TEST(Listings, DeleteFilesByMaskKeepsSubfolders) {
    TempFolder folder("delete");
    WriteAll(folder.Path() / "FF_1.bin", "x");
    WriteAll(folder.Path() / "keep.txt", "x");
    WriteAll(folder.Path() / "sub" / "FF_2.bin", "x");
    station::DeleteFilesByMask(folder.Path().string(), "*.bin");
    EXPECT_FALSE(fs::exists(folder.Path() / "FF_1.bin"));
    EXPECT_TRUE(fs::exists(folder.Path() / "keep.txt"));
    EXPECT_TRUE(fs::exists(folder.Path() / "sub" / "FF_2.bin"));
}

// A file of nothing but CR LF pairs has no text; a missing file throws rather than reading as
// empty.
TEST(Listings, FileHasText) {
    TempFolder folder("text");
    WriteAll(folder.Path() / "empty.txt", "\r\n\r\n");
    WriteAll(folder.Path() / "notes.txt", "\r\nclouds\r\n");
    EXPECT_FALSE(station::FileHasText((folder.Path() / "empty.txt").string()));
    EXPECT_TRUE(station::FileHasText((folder.Path() / "notes.txt").string()));
    EXPECT_THROW(station::FileHasText((folder.Path() / "missing.txt").string()), std::runtime_error);
}

// The log name asks for "Logs" but only "logs" exists, and the lines are read from "logs": the
// existing folder is found ignoring case.
TEST(Log, HeaderThenDatedLinesWithCrLf) {
    TempFolder folder("log");
    fs::create_directories(folder.Path() / "logs");
    station::SetLogFileName((folder.Path() / "Logs" / "OrviGUI20261214.log").string());  // finds logs
    station::WriteLogLine("-------procedure FormCreate-----------");
    station::WriteLogLine("second");
    std::string text = ReadAll(folder.Path() / "logs" / "OrviGUI20261214.log");
    std::vector<std::string> lines;
    size_t pos = 0;
    // Splits on CR LF; a line ended by a bare LF leaves no CR LF to find and fails the assert.
    while (pos < text.size()) {
        size_t end = text.find("\r\n", pos);
        ASSERT_NE(end, std::string::npos) << "every line ends with CR LF";
        lines.push_back(text.substr(pos, end - pos));
        pos = end + 2;
    }
    ASSERT_EQ(lines.size(), 6u);
    // The header rule is 80 characters: two slashes, 76 dashes, two slashes.
    const std::string rule = "//" + std::string(76, '-') + "//";
    EXPECT_EQ(lines[0], rule);
    EXPECT_EQ(lines[1].rfind("This Logfile was created on ", 0), 0u);
    EXPECT_EQ(lines[2], rule);
    EXPECT_EQ(lines[3], "");
    // "yyyy/mm/dd hh:mm:ss: message"
    ASSERT_GE(lines[4].size(), 21u);
    // "yyyy/mm/dd hh:mm:ss" puts the slashes at 4 and 7 and the first colon at 13, and is 19
    // characters long, so the message follows from position 19 after ": ".
    EXPECT_EQ(lines[4][4], '/');
    EXPECT_EQ(lines[4][7], '/');
    EXPECT_EQ(lines[4][13], ':');
    EXPECT_EQ(lines[4].substr(19), ": -------procedure FormCreate-----------");
    EXPECT_EQ(lines[5].substr(19), ": second");
}

// When the log's folder is missing, lines are dropped and CreateLogFile does not make the folder.
TEST(Log, MissingFolderDropsLines) {
    TempFolder folder("nolog");
    station::SetLogFileName((folder.Path() / "logs" / "OrviGUI.log").string());
    station::WriteLogLine("dropped");
    station::CreateLogFile();
    EXPECT_FALSE(fs::exists(folder.Path() / "logs"));
}

TEST(Log, NameText) {
    os::LocalTime t;
    t.year = 2019;
    t.month = 4;
    t.day = 2;
    t.hour = 3;
    t.minute = 4;
    t.second = 5;
    // Each field is zero-padded to two digits; the name text has the same digits without
    // separators, 14 in all.
    EXPECT_EQ(station::DateTimeText(t), "2019/04/02 03:04:05");
    EXPECT_EQ(station::DateTimeNameText(t), "20190402030405");
}

// The target's missing parents, three levels deep, are made, and the source is gone after the
// move.
TEST(MoveFolder, ToAMissingDeepTargetMakesItsParents) {
    TempFolder folder("movedeep");
    WriteAll(folder.Path() / "CapturedFiles" / "S" / "FF_1.bin", "ff");
    std::string target = (folder.Path() / "SubmissionFiles" / "X" / "CapturedFiles" / "S").string();
    EXPECT_TRUE(station::MoveFolder((folder.Path() / "CapturedFiles" / "S").string(), target));
    EXPECT_EQ(ReadAll(fs::path(target) / "FF_1.bin"), "ff");
    EXPECT_FALSE(fs::exists(folder.Path() / "CapturedFiles" / "S"));
}

// The source "Logs" merges into the existing "logs" ignoring case: the old file stays, the new one
// joins it, same.log takes the submission's content, and no separate "Logs" is made.
TEST(MoveFolder, IntoAnExistingFolderMergesLogsIntoLogs) {
    TempFolder folder("merge");
    fs::path station = folder.Path() / "ORVI";
    WriteAll(station / "logs" / "OrviGUI_old.log", "old");
    WriteAll(station / "logs" / "same.log", "station");
    WriteAll(station / "SubmissionFiles" / "X" / "Logs" / "OrviGUI_X.log", "session");
    WriteAll(station / "SubmissionFiles" / "X" / "Logs" / "same.log", "submission");
    EXPECT_TRUE(station::MoveFolder((station / "SubmissionFiles" / "X" / "Logs").string(), station.string()));
    EXPECT_EQ(ReadAll(station / "logs" / "OrviGUI_old.log"), "old");
    EXPECT_EQ(ReadAll(station / "logs" / "OrviGUI_X.log"), "session");
    EXPECT_EQ(ReadAll(station / "logs" / "same.log"), "submission");
    EXPECT_FALSE(fs::exists(station / "SubmissionFiles" / "X" / "Logs"));
    EXPECT_FALSE(fs::exists(station / "Logs"));
}

TEST(MoveFolder, MissingSourceFails) {
    TempFolder folder("movemissing");
    EXPECT_FALSE(station::MoveFolder((folder.Path() / "none").string(), (folder.Path() / "t").string()));
}

// A_01.zip is taken in the target, so it stays in Submitted and the code is 80, yet B_01.zip is
// still moved; a mask matching nothing gives 2. Both codes reach the log.
TEST(MoveFiles, NeverReplacesAFile) {
    TempFolder folder("movefiles");
    fs::create_directories(folder.Path() / "logs");
    station::SetLogFileName((folder.Path() / "logs" / "test.log").string());
    WriteAll(folder.Path() / "Submitted" / "A_01.zip", "new");
    WriteAll(folder.Path() / "Submitted" / "B_01.zip", "b");
    WriteAll(folder.Path() / "Transmitted" / "A_01.zip", "kept");
    int code = station::MoveFiles((folder.Path() / "Submitted" / "*.zip").string(),
                                         (folder.Path() / "Transmitted").string());
    EXPECT_EQ(code, 80);
    EXPECT_EQ(ReadAll(folder.Path() / "Transmitted" / "A_01.zip"), "kept");
    EXPECT_EQ(ReadAll(folder.Path() / "Submitted" / "A_01.zip"), "new");
    EXPECT_EQ(ReadAll(folder.Path() / "Transmitted" / "B_01.zip"), "b");
    EXPECT_EQ(station::MoveFiles((folder.Path() / "Submitted" / "none*.zip").string(),
                                        (folder.Path() / "Transmitted").string()),
              2);
    std::string log = ReadAll(folder.Path() / "logs" / "test.log");
    EXPECT_NE(log.find("Result Move Files: 80"), std::string::npos);
    EXPECT_NE(log.find("Result Move Files: 2"), std::string::npos);
}

// "*.bmp" also takes B.BMP, a.bmp replaces the older copy, and c.txt is left out; a single missing
// file gives NothingMatched, and both the source line and the failure line reach the log.
TEST(CopyFiles, CopiesMaskIntoAMadeFolderOverwritingAndLogsFailures) {
    TempFolder folder("copy");
    fs::create_directories(folder.Path() / "logs");
    station::SetLogFileName((folder.Path() / "logs" / "test.log").string());
    WriteAll(folder.Path() / "Confirmed" / "a.bmp", "a");
    WriteAll(folder.Path() / "Confirmed" / "B.BMP", "b");
    WriteAll(folder.Path() / "Confirmed" / "c.txt", "c");
    WriteAll(folder.Path() / "Sub" / "FTP" / "a.bmp", "old");
    EXPECT_EQ(station::CopyFiles((folder.Path() / "Confirmed" / "*.bmp").string(),
                                        (folder.Path() / "Sub" / "FTP").string()),
              station::CopyOutcome::Copied);
    EXPECT_EQ(ReadAll(folder.Path() / "Sub" / "FTP" / "a.bmp"), "a");
    EXPECT_EQ(ReadAll(folder.Path() / "Sub" / "FTP" / "B.BMP"), "b");
    EXPECT_FALSE(fs::exists(folder.Path() / "Sub" / "FTP" / "c.txt"));
    EXPECT_EQ(station::CopyFiles((folder.Path() / "Confirmed" / "CameraTimeOffsets.txt").string(),
                                        (folder.Path() / "New" / "FTP").string()),
              station::CopyOutcome::NothingMatched);
    std::string log = ReadAll(folder.Path() / "logs" / "test.log");
    EXPECT_NE(log.find("CopyFiles source : " + (folder.Path() / "Confirmed" / "*.bmp").string()), std::string::npos);
    EXPECT_NE(log.find("CopyFiles failed : " + (folder.Path() / "Confirmed" / "CameraTimeOffsets.txt").string()),
              std::string::npos);
}

// A copy that fails (here a folder holds the target's name) is reported, not swallowed, and
// leaves nothing under the target's name.
TEST(CopyFiles, AFailedCopyIsReported) {
    TempFolder folder("copy_fails");
    fs::create_directories(folder.Path() / "logs");
    station::SetLogFileName((folder.Path() / "logs" / "test.log").string());
    WriteAll(folder.Path() / "Archived" / "FTPdetectinfo_1.txt", "detections");
    WriteAll(folder.Path() / "FTP" / "FTPdetectinfo_1.txt" / "inside", "in the way");
    EXPECT_EQ(station::CopyFiles((folder.Path() / "Archived" / "FTPdetectinfo_1.txt").string(),
                                        (folder.Path() / "FTP").string()),
              station::CopyOutcome::Failed);
    // The folder that blocked the copy is still there, unchanged in kind.
    EXPECT_TRUE(fs::is_directory(folder.Path() / "FTP" / "FTPdetectinfo_1.txt"));
    const std::string log = ReadAll(folder.Path() / "logs" / "test.log");
    // The failure line carries the source, then " : " and a reason.
    EXPECT_NE(log.find("CopyFiles failed : " + (folder.Path() / "Archived" / "FTPdetectinfo_1.txt").string() + " : "),
              std::string::npos)
        << log;
}

// The taken name is refused with a reason and b.log keeps its content; a free name works, and the
// error pointer may be left out.
TEST(RenameNoReplace, RefusesATakenName) {
    TempFolder folder("rename");
    WriteAll(folder.Path() / "a.log", "a");
    WriteAll(folder.Path() / "b.log", "b");
    std::string why;
    EXPECT_FALSE(station::RenameNoReplace((folder.Path() / "a.log").string(), (folder.Path() / "b.log").string(), &why));
    EXPECT_FALSE(why.empty());
    EXPECT_EQ(ReadAll(folder.Path() / "b.log"), "b");
    EXPECT_TRUE(station::RenameNoReplace((folder.Path() / "a.log").string(), (folder.Path() / "c.log").string()));
    EXPECT_EQ(ReadAll(folder.Path() / "c.log"), "a");
}

}  // namespace
