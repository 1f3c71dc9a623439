// The tests' own helpers: folders that go away, children that get their environment, input and
// time limit, waits that end when the condition holds.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "tests/support/child.h"
#include "tests/support/files.h"
#include "tests/support/temp_folder.h"
#include "tests/support/wait.h"

namespace fs = std::filesystem;
using namespace test_support;

// KeepTestFolders is read in the destructor, so a value of ORVI_KEEP_TEST_FOLDERS left over from
// the caller's environment would keep the folder and fail the removal check.
TEST(TempFolder, IsFreshPerTestAndRemovedUnlessAskedToKeep) {
    unsetenv("ORVI_KEEP_TEST_FOLDERS");
    fs::path removed;
    {
        TempFolder folder;
        removed = folder.Path();
        // The leaf is "orvi_<suite>_<test>_<pid>", so the suite and test names appear in the path
        // joined by '_'.
        EXPECT_NE(removed.string().find("TempFolder_IsFreshPerTest"), std::string::npos);
        EXPECT_EQ(folder.Folder().back(), '/');
        WriteAll(folder / "a.txt", "x");
        EXPECT_TRUE(fs::exists(folder.File("a.txt")));
    }
    EXPECT_FALSE(fs::exists(removed));

    // Any value but empty or "0" keeps folders. The kept folder is then removed by the test
    // itself.
    setenv("ORVI_KEEP_TEST_FOLDERS", "1", 1);
    fs::path kept;
    {
        TempFolder folder("kept");
        kept = folder.Path();
    }
    unsetenv("ORVI_KEEP_TEST_FOLDERS");
    EXPECT_TRUE(fs::exists(kept));
    fs::remove_all(kept);
}

TEST(TempFolder, TwoInOneTestAreApartAndReadOnlyFoldersGoToo) {
    unsetenv("ORVI_KEEP_TEST_FOLDERS");
    fs::path first, second;
    {
        // The second folder made in this process gets the "_1" serial from MakeFresh's static
        // counter, so the two paths differ.
        TempFolder a, b;
        first = a.Path();
        second = b.Path();
        EXPECT_NE(first, second);
        WriteAll(b / "locked/inner.txt", "x");
        // With no owner write bit, inner.txt could not be deleted; the destructor adds owner_all
        // to every directory before remove_all.
        fs::permissions(b / "locked", fs::perms::owner_read | fs::perms::owner_exec);
    }
    EXPECT_FALSE(fs::exists(first));
    EXPECT_FALSE(fs::exists(second));
}

TEST(TempFolderDeathTest, AChildThatDiesLeavesNoFolderOnceTheTestEnds) {
    unsetenv("ORVI_KEEP_TEST_FOLDERS");
    // In the threadsafe style the child runs the whole test from its start, so it makes its own
    // folder under its own pid, and _Exit skips that folder's destructor.
    GTEST_FLAG_SET(death_test_style, "threadsafe");  // the child runs the test again, folder and all
    const std::string prefix = "orvi_TempFolderDeathTest_AChildThatDiesLeavesNoFolderOnceTheTestEnds_";
    auto folders = [&] {
        int n = 0;
        for (const auto& entry : fs::directory_iterator(fs::temp_directory_path()))
            n += entry.path().filename().string().rfind(prefix, 0) == 0;
        return n;
    };
    {
        TempFolder folder;
        EXPECT_EXIT(std::_Exit(3), ::testing::ExitedWithCode(3), "");
        // The child's folder is still there because its process ended without unwinding.
        EXPECT_EQ(folders(), 2);  // the test's and the dead child's
    }
    // The destructor removes its own folder. It then finds the child's pid gone (kill fails with
    // ESRCH) and removes the child's folder as well.
    EXPECT_EQ(folders(), 0);
}

TEST(Files, ReadWriteLinesAndCounts) {
    TempFolder folder;
    WriteAll(folder / "t.txt", WithCrLf("one\ntwo\n\nfour"));
    EXPECT_EQ(ReadAll(folder / "t.txt"), "one\r\ntwo\r\n\r\nfour");
    EXPECT_EQ(FileLines(folder / "t.txt"), (std::vector<std::string>{"one", "two", "", "four"}));
    EXPECT_EQ(ReadAll(folder / "missing.txt"), "");
    // Matches do not overlap: "aba" is found at 0 and at 4, so the count is 2. An empty pattern
    // counts 0.
    EXPECT_EQ(CountOf("abababa", "aba"), 2);
    EXPECT_EQ(CountOf("abc", ""), 0);
}

TEST(Child, GetsArgumentsEnvironmentAndInputAndReportsItsExit) {
    ChildOptions options;
    options.input = "typed line\n";
    options.env["ORVI_SUPPORT_PROBE"] = "probe value";
    // nullopt takes HOME out of the child's environment, so ${HOME-unset} prints "unset".
    options.env["HOME"] = std::nullopt;
    // "arg; not run" reaches the script as $1, a plain word, so the ';' is printed rather than
    // run.
    ChildResult r = RunChild({"/bin/sh", "-c", "read x; echo \"$x|$ORVI_SUPPORT_PROBE|${HOME-unset}|$1\"; exit 3",
                              "sh", "arg; not run"},
                             options);
    EXPECT_EQ(r.exitCode, 3);
    EXPECT_FALSE(r.timedOut);
    EXPECT_EQ(r.output, "typed line|probe value|unset|arg; not run\n");
}

TEST(Child, IsEndedWithWhatItStartedAtItsTimeLimit) {
    TempFolder folder;
    ChildOptions options;
    options.limitSeconds = 0.5;
    options.workingFolder = folder.Folder();
    // The backgrounded sleep keeps a second process alive. The run must still end at the 0.5 s
    // limit with signal 9 and exit code -1, not wait 600 s.
    ChildResult r = RunChild({"/bin/sh", "-c", "echo started; sleep 600 & sleep 600"}, options);
    EXPECT_TRUE(r.timedOut);
    EXPECT_EQ(r.exitCode, -1);
    EXPECT_EQ(r.signal, 9);
    EXPECT_EQ(r.output, "started\n");
}

TEST(Child, AProgramThatCannotStartSaysSo) {
    ChildResult r = RunChild({"/nonexistent/program"});
    EXPECT_EQ(r.exitCode, -1);
    EXPECT_NE(r.output.find("cannot start /nonexistent/program"), std::string::npos) << r.output;
}

TEST(WaitUntil, EndsWhenTheConditionHoldsOrAtTheDeadline) {
    int polls = 0;
    // The condition holds on its third poll, after two 5 ms sleeps.
    EXPECT_TRUE(WaitUntil([&] { return ++polls == 3; }));
    EXPECT_EQ(polls, 3);
    EXPECT_FALSE(WaitUntil([] { return false; }, 0.05));
}
