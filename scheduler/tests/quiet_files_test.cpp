/*
 * Tests the scheduler's file routines that delete, pick, copy and move files by wildcard pattern,
 * each test working in a fresh temporary folder of its own. Where a test checks what a routine
 * logged, a TestLog points the station log at a file inside that folder before the call and clears
 * the log name when it goes out of scope, so the text can be read back afterwards. The patterns
 * are matched ignoring case, and only the files directly in the pattern's folder are taken.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "lib/station/log.h"
#include "base/creation_time.h"
#include "scheduler/quiet_files.h"
#include "scheduler/tests/temp_folder.h"

namespace fs = std::filesystem;
using scheduler_test::ReadBytes;
using scheduler_test::TempFolder;
using scheduler_test::WriteBytes;

namespace {

// A log in the temporary folder, read back after the routine ran.
struct TestLog {
    // The logs folder is made before the log is pointed at it, so the log file can be created
    // there on the first write.
    explicit TestLog(const TempFolder& dir) : path(dir / "logs/test.log") {
        fs::create_directories(dir / "logs");
        station::SetLogFileName(path);
    }
    // Clearing the name stops later logging from landing in this test's file.
    ~TestLog() { station::SetLogFileName(""); }
    std::string Text() const { return ReadBytes(path); }
    std::string path;
};

}  // namespace

TEST(QuietFiles, DeleteByPatternWithNoMatchDeletesNothingAndLogsItsLines) {
    TempFolder dir("quiet_delete_none");
    TestLog log(dir);
    WriteBytes(dir / "keep.txt", "x");
    // Nothing matches "*.bin", yet the log still shows the routine's header, the folder joined to
    // the pattern, and the wildcard check's False result.
    scheduler::DeleteFilesMatchingPattern(dir.Path().string(), "*.bin");
    EXPECT_TRUE(fs::exists(dir / "keep.txt"));
    std::string text = log.Text();
    EXPECT_NE(text.find("-----DeleteFilesMatchingPattern----"), std::string::npos) << text;
    EXPECT_NE(text.find(dir.Path().string() + "/*.bin"), std::string::npos) << text;
    EXPECT_NE(text.find("-----fileExistWildcard----"), std::string::npos) << text;
    EXPECT_NE(text.find("result:False"), std::string::npos) << text;
}

TEST(QuietFiles, DeleteByPatternTakesTopLevelFilesIgnoringCase) {
    TempFolder dir("quiet_delete");
    TestLog log(dir);
    WriteBytes(dir / "FF_1.BIN", "x");
    WriteBytes(dir / "ff_2.bin", "x");
    WriteBytes(dir / "a.txt", "x");
    // A folder whose name matches the pattern, holding a matching file, shows that subfolders are
    // neither taken nor searched.
    fs::create_directories(dir / "sub.bin");
    WriteBytes(dir / "sub.bin/FF_3.bin", "x");
    // Lower case "ff_*.bin" must also take FF_1.BIN, because case is ignored.
    scheduler::DeleteFilesMatchingPattern(dir.Path().string(), "ff_*.bin");
    EXPECT_FALSE(fs::exists(dir / "FF_1.BIN"));
    EXPECT_FALSE(fs::exists(dir / "ff_2.bin"));
    EXPECT_TRUE(fs::exists(dir / "a.txt"));
    EXPECT_TRUE(fs::exists(dir / "sub.bin/FF_3.bin"));
    EXPECT_NE(log.Text().find("result:True"), std::string::npos);
}

TEST(QuietFiles, NewestSubfolderByCreationTime) {
    TempFolder dir("quiet_newest");
    std::string none;
    // With no matching subfolder yet, the result is left empty.
    scheduler::NewestSubfolder(dir / "2024_*", none);
    EXPECT_EQ(none, "");
    // Made in the order b, a: b is older although its name sorts later.
    fs::create_directories(dir / "2024_12_11_b");
    // Wait until the file system's clock has moved on from b's creation time.
    int64_t b = 0, probe = 0;
    ASSERT_TRUE(os::CreationTimeNs(dir / "2024_12_11_b", b));
    // Creation times can be coarse, so a probe file is made until its time passes b's (at most
    // 100000 tries), and a then surely gets a later creation time than b.
    for (int i = 0; i < 100000 && probe <= b; ++i) {
        WriteBytes(dir / "probe", "");
        os::CreationTimeNs(dir / "probe", probe);
        fs::remove(dir / "probe");
    }
    fs::create_directories(dir / "2024_12_10_a");
    // A plain file is no candidate, even though its name sorts last and it was made last.
    WriteBytes(dir / "2024_12_12_file", "not a folder");
    std::string newest;
    scheduler::NewestSubfolder(dir / "2024_*", newest);
    // The newest is chosen by creation time, not by name.
    EXPECT_EQ(newest, dir / "2024_12_10_a");
    // A folder the caller turns down is passed over.
    scheduler::NewestSubfolder(dir / "2024_*", newest,
                               [&](const std::string& path) { return path == dir / "2024_12_10_a"; });
    // With a turned down, b is the newest one left.
    EXPECT_EQ(newest, dir / "2024_12_11_b");
}

TEST(QuietFiles, CopiesAndMovesByMaskIntoAFolderMadeWhenMissing) {
    TempFolder dir("quiet_copy");
    TestLog log(dir);
    fs::create_directories(dir / "src");
    WriteBytes(dir / "src/CAL_1.txt", "one");
    WriteBytes(dir / "src/cal_2.TXT", "two");
    WriteBytes(dir / "src/other.bin", "bin");
    WriteBytes(dir / "dst_existing.txt", "old");
    // The mask takes both CAL_1.txt and cal_2.TXT, and the nested target out/FTP is made because
    // it is missing.
    scheduler::SchedulerCopyFiles(dir / "src/cal_*.txt", dir / "out/FTP");
    EXPECT_EQ(ReadBytes(dir / "out/FTP/CAL_1.txt"), "one");
    EXPECT_EQ(ReadBytes(dir / "out/FTP/cal_2.TXT"), "two");
    EXPECT_FALSE(fs::exists(dir / "out/FTP/other.bin"));
    std::string text = log.Text();
    EXPECT_NE(text.find("-----------CopyFiles---------"), std::string::npos);
    EXPECT_NE(text.find("Source : " + dir / "src/cal_*.txt"), std::string::npos);
    EXPECT_NE(text.find("Target: " + dir / "out/FTP"), std::string::npos);

    fs::create_directories(dir / "moved");
    WriteBytes(dir / "moved/CAL_1.txt", "stale");
    // "*.txt" moves both text files, whatever their case, and overwrites a file of the same name
    // already in the target.
    scheduler::MoveFilesQuiet(dir / "src/*.txt", dir / "moved");
    EXPECT_EQ(ReadBytes(dir / "moved/CAL_1.txt"), "one");  // replaced
    EXPECT_EQ(ReadBytes(dir / "moved/cal_2.TXT"), "two");
    EXPECT_FALSE(fs::exists(dir / "src/CAL_1.txt"));
    EXPECT_TRUE(fs::exists(dir / "src/other.bin"));
}

TEST(QuietFiles, CopyFolderIntoAnExistingFolderOrToANewPath) {
    TempFolder dir("quiet_folder");
    fs::create_directories(dir / "S/inner");
    WriteBytes(dir / "S/inner/f.txt", "f");
    fs::create_directories(dir / "existing");
    // When the target exists, the folder is copied inside it as existing/S.
    EXPECT_TRUE(scheduler::CopyFolderQuiet(dir / "S", dir / "existing"));
    EXPECT_EQ(ReadBytes(dir / "existing/S/inner/f.txt"), "f");
    // When the target is missing, the copy becomes that path itself, and its parents are made.
    EXPECT_TRUE(scheduler::CopyFolderQuiet(dir / "S", dir / "new/copy"));
    EXPECT_EQ(ReadBytes(dir / "new/copy/inner/f.txt"), "f");
    // A missing source gives false.
    EXPECT_FALSE(scheduler::CopyFolderQuiet(dir / "missing", dir / "x"));
    // Copying leaves the source in place.
    EXPECT_TRUE(fs::exists(dir / "S/inner/f.txt"));
}
