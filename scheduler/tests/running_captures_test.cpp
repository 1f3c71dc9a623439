// The captures of a station that its scheduler did not start: found by their sessions' runs
// (a capture log held open) or by a capture program working in the station folder, and waited
// for.
#include "scheduler/running_captures.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "base/file_locks.h"
#include "base/process.h"
#include "base/running_programs.h"
#include "tests/support/files.h"
#include "tests/support/temp_folder.h"
#include "tests/support/wait.h"

namespace fs = std::filesystem;

namespace {

// A station folder with two sessions, each with one run of its cameras.
struct Station {
    test_support::TempFolder temp{"running_captures"};
    std::string folder = temp.Path().string() + "/ORVI/";
    std::string older = folder + "CapturedFiles/2027_06_20_04_00_00";
    std::string newer = folder + "CapturedFiles/2027_06_21_04_00_00";
    Station() {
        for (const std::string& session : {older, newer}) {
            test_support::WriteAll(session + "/CaptureRuns.txt", "CaptureStats.log 101 102\r\n");
            test_support::WriteAll(session + "/CaptureStats.log", " Capture started\r\n");
        }
    }
};

// Holds a capture log open as its capture does while it runs.
class HeldLog {
public:
    explicit HeldLog(const std::string& path) : file_(std::fopen(path.c_str(), "rb")) {
        EXPECT_TRUE(file_ != nullptr && os::MarkInUse(fileno(file_))) << path;
    }
    ~HeldLog() { Release(); }
    void Release() {
        if (file_ != nullptr) std::fclose(file_);
        file_ = nullptr;
    }

private:
    std::FILE* file_;
};

}  // namespace

TEST(RunningCaptures, ASessionWhoseRunStillHoldsItsLogIsBeingCaptured) {
    Station station;
    EXPECT_FALSE(scheduler::FindRunningCapture(station.folder).has_value());
    EXPECT_FALSE(scheduler::SessionBeingCaptured(station.older));
    HeldLog held(station.older + "/CaptureStats.log");
    EXPECT_TRUE(scheduler::SessionBeingCaptured(station.older));
    EXPECT_FALSE(scheduler::SessionBeingCaptured(station.newer));
    const std::optional<scheduler::RunningCapture> running = scheduler::FindRunningCapture(station.folder);
    ASSERT_TRUE(running.has_value());
    EXPECT_EQ(running->session, station.older);
    EXPECT_EQ(running->log, station.older + "/CaptureStats.log");
    held.Release();
    EXPECT_FALSE(scheduler::FindRunningCapture(station.folder).has_value());
}

TEST(RunningCaptures, TheWaitLooksAgainUntilTheCaptureHasEndedAndReturnsIt) {
    Station station;
    HeldLog held(station.newer + "/CaptureStats.log");
    const std::optional<scheduler::RunningCapture> first = scheduler::FindRunningCapture(station.folder);
    ASSERT_TRUE(first.has_value());
    int looks = 0;
    const scheduler::RunningCapture waited =
        scheduler::WaitForRunningCapture(station.folder, *first, [&](double ms) {
            EXPECT_EQ(ms, scheduler::kRunningCapturePollMs);
            if (++looks == 3) held.Release();  // the capture ends during the third pause
        });
    EXPECT_EQ(looks, 3);
    EXPECT_EQ(waited.session, station.newer);
    EXPECT_EQ(waited.log, station.newer + "/CaptureStats.log");
}

// A capture program working in the station before it has claimed a session folder: a stand-in
// named grab2255, and one working elsewhere, which does not count.
TEST(RunningCaptureProcesses, ACaptureProgramWorkingInTheStationFolderIsARunningCapture) {
    Station station;
    const fs::path program = station.temp.Path() / "grab2255";
    fs::create_symlink("/bin/sleep", program);
    os::Process elsewhere, here;
    struct EndsWithTheTest {
        os::Process& a;
        os::Process& b;
        ~EndsWithTheTest() {
            a.Kill();
            b.Kill();
        }
    } end{elsewhere, here};
    os::ProcessOptions options;
    options.workingFolder = station.temp.Path().string();
    ASSERT_TRUE(elsewhere.Start(program.string(), {"600"}, options));
    ASSERT_TRUE(test_support::WaitUntil(
        [&] { return os::CountRunningProcessesIn("grab2255", options.workingFolder) == 1; }));
    EXPECT_FALSE(scheduler::FindRunningCapture(station.folder).has_value());
    options.workingFolder = station.folder;
    ASSERT_TRUE(here.Start(program.string(), {"600"}, options));
    std::optional<scheduler::RunningCapture> running;
    EXPECT_TRUE(test_support::WaitUntil([&] {
        running = scheduler::FindRunningCapture(station.folder);
        return running.has_value();
    }));
    ASSERT_TRUE(running.has_value());
    EXPECT_EQ(running->processes, 1);
    EXPECT_EQ(running->session, "");
    here.Kill();
    EXPECT_FALSE(scheduler::FindRunningCapture(station.folder).has_value());
}
