#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/os/process.h"
#include "platform/os/running_programs.h"

namespace fs = std::filesystem;

TEST(RunningPrograms, CountsLiveProcessesByTheirExactName) {
    // Processes named by a link to sleep, with a name no other test uses.
    fs::path folder = fs::temp_directory_path() / ("orvi_count_" + std::to_string(getpid()));
    fs::create_directories(folder);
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
    fs::remove_all(folder);
}
