#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <thread>

#include "base/process.h"
#include "base/running_programs.h"
#include "tests/support/temp_folder.h"

namespace fs = std::filesystem;

TEST(RunningPrograms, CountsLiveProcessesByTheirExactName) {
    // Processes named by a link to sleep, with a name no other test uses.
    const test_support::TempFolder temp;
    const fs::path& folder = temp.Path();
    fs::create_symlink("/bin/sleep", folder / "OrviCountProbe");
    fs::create_symlink("/bin/sleep", folder / "orvicountprobe");
    const std::string name = "OrviCountProbe";
    EXPECT_EQ(os::CountRunningProcesses(name), 0);
    os::Process first, second, other;
    ASSERT_TRUE(first.Start((folder / "OrviCountProbe").string(), {"30"}));
    ASSERT_TRUE(second.Start((folder / "OrviCountProbe").string(), {"30"}));
    ASSERT_TRUE(other.Start((folder / "orvicountprobe").string(), {"30"}));  // letter case matters
    EXPECT_EQ(os::CountRunningProcesses(name), 2);
    EXPECT_EQ(os::CountRunningProcesses("orvicountprobe"), 1);
    EXPECT_EQ(os::CountRunningProcesses("OrviCount"), 0);  // the whole name, not a part
    first.Kill();  // reaped: gone from the count
    EXPECT_EQ(os::CountRunningProcesses(name), 1);
    second.Kill();
    other.Kill();
    EXPECT_EQ(os::CountRunningProcesses(name), 0);
}

TEST(RunningPrograms, CountsInAFolderOnlyTheProcessesWorkingThere) {
    const test_support::TempFolder temp;
    const fs::path& folder = temp.Path();
    fs::create_directories(folder / "here");
    fs::create_directories(folder / "there");
    fs::create_directory_symlink(folder / "here", folder / "here_too");
    fs::create_symlink("/bin/sleep", folder / "OrviInProbe");
    const std::string name = "OrviInProbe";
    os::Process inHere, viaLink, inThere;
    auto start = [&](os::Process& process, const fs::path& workingFolder) {
        os::ProcessOptions options;
        options.workingFolder = workingFolder.string();
        return process.Start((folder / name).string(), {"30"}, options);
    };
    ASSERT_TRUE(start(inHere, folder / "here"));
    ASSERT_TRUE(start(viaLink, folder / "here_too"));  // the same folder by another path
    ASSERT_TRUE(start(inThere, folder / "there"));
    EXPECT_EQ(os::CountRunningProcessesIn(name, (folder / "here").string()), 2);
    EXPECT_EQ(os::CountRunningProcessesIn(name, (folder / "here_too/").string()), 2);
    EXPECT_EQ(os::CountRunningProcessesIn(name, (folder / "there").string()), 1);
    EXPECT_EQ(os::CountRunningProcessesIn(name, (folder / "nowhere").string()), 0);
    EXPECT_EQ(os::CountRunningProcesses(name), 3);
    inHere.Kill();
    EXPECT_EQ(os::CountRunningProcessesIn(name, (folder / "here").string()), 1);
    viaLink.Kill();
    inThere.Kill();
}

// Processes that end and are reaped while the count reads /proc are left out, never an error
// (the scheduler counts while its own children come and go).
TEST(RunningPrograms, ProcessesEndingDuringTheCountAreLeftOut) {
    std::atomic<bool> done{false};
    std::thread churn([&] {
        for (int i = 0; i < 400; ++i) os::RunAndWait("/bin/true", {});
        done = true;
    });
    int counts = 0;
    while (!done) {
        EXPECT_NO_THROW(os::CountRunningProcesses("true"));
        ++counts;
    }
    churn.join();
    EXPECT_GT(counts, 0);
}
