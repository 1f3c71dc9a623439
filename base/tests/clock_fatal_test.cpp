/*
 * Tests of the suite clock, of FatalExit and of file renames. The clock tests set an offset and
 * speed with ConfigureClock and swap in a stepped real-time source through SetRealTimeSource, each
 * restoring the plain clock and the real source when done, so later tests read real time.
 * FatalExit is checked in death tests for its exit code, for exiting from a worker thread and for
 * adding a line end only where one is missing. The rename tests check that a failed rename leaves
 * the source in place and that the no-replace form refuses a taken name.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include <unistd.h>

#include "base/clock.h"
#include "base/fatal.h"
#include "base/files.h"
#include "tests/support/temp_folder.h"

TEST(Clock, OffsetAndSpeedShiftTheUtClock) {
    os::ConfigureClock(0.0, 1.0);
    int64_t real = os::UnixMillisecondsUTC();
    os::ConfigureClock(-3600.0, 1.0);
    int64_t offset = os::UnixMillisecondsUTC();
    // An offset of -3600 s puts UT an hour behind: 3600000 ms, within a second for the time
    // between the two reads.
    EXPECT_NEAR(static_cast<double>(real - offset), 3600000.0, 1000.0);

    os::ConfigureClock(0.0, 100.0);
    double start = os::ClockSeconds();
    auto realStart = std::chrono::steady_clock::now();
    os::SleepMs(2000.0);  // 20 ms of real time at 100x
    double realMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - realStart).count();
    EXPECT_GE(os::ClockSeconds() - start, 1.99);
    // At least 1.99 clock seconds in under a real second shows the speed is applied.
    EXPECT_LT(realMs, 1000.0);
    os::ConfigureClock(0.0, 1.0);
}

namespace {
// Nanoseconds since 1970, held where the test moves them by hand; the clock reads them through
// SteppedRealTime.
std::atomic<int64_t> steppedRealTimeNs{0};
int64_t SteppedRealTime() { return steppedRealTimeNs.load(); }
}  // namespace

// A step of the real-time clock after start (an NTP step, a manual fix) shows at once in the UT
// clock, with and without an offset or speed; the performance counter does not jump.
TEST(Clock, FollowsAStepOfTheRealTimeClock) {
    struct Case {
        double offsetSeconds, speed;
    };
    for (Case c : {Case{0.0, 1.0}, Case{-3600.0, 1.0}, Case{250.5, 20.0}}) {
        SCOPED_TRACE(testing::Message() << "offset " << c.offsetSeconds << " speed " << c.speed);
        // Milliseconds times 1000000 gives the nanoseconds the source returns.
        const int64_t boot = 1700000000000LL * 1000000;  // 2023-11-14, a clock left wrong at boot
        steppedRealTimeNs = boot;
        os::SetRealTimeSource(SteppedRealTime);
        os::ConfigureClock(c.offsetSeconds, c.speed);
        // For example 250.5 s becomes 250500 ms, the amount UT must lead the stepped source by.
        const int64_t offsetMs = static_cast<int64_t>(c.offsetSeconds * 1000.0);
        // The speed adds at most a few clock seconds between these reads on a busy machine.
        const double slackMs = c.speed == 1.0 ? 1.0 : 5000.0;
        EXPECT_NEAR(static_cast<double>(os::UnixMillisecondsUTC() - (boot / 1000000 + offsetMs)), 0.0, slackMs);
        double counterBefore = os::ClockSeconds();
        // A jump forward of three hours, then back ten minutes, each checked right after it is
        // made.
        for (int64_t stepSeconds : {3 * 3600LL, -600LL}) {
            steppedRealTimeNs += stepSeconds * 1000000000LL;
            EXPECT_NEAR(static_cast<double>(os::UnixMillisecondsUTC() - (steppedRealTimeNs / 1000000 + offsetMs)),
                        0.0, slackMs);
        }
        // A performance counter that followed the steps would have moved about 10800 s; under 600
        // s bounds the 20x case and shows no jump.
        EXPECT_LT(os::ClockSeconds() - counterBefore, 600.0);
        os::SetRealTimeSource(nullptr);
    }
    os::ConfigureClock(0.0, 1.0);
    // With the real source back and no offset, UT must again match the system clock.
    int64_t systemMs = std::chrono::duration_cast<std::chrono::milliseconds>(
                           std::chrono::system_clock::now().time_since_epoch())
                           .count();
    EXPECT_NEAR(static_cast<double>(os::UnixMillisecondsUTC() - systemMs), 0.0, 1000.0);
}

TEST(Clock, SplitsMillisecondsIntoCalendarTime) {
    // 2024-02-29 23:59:59.999 UT, a leap day
    os::UtcTime t = os::UtcFromUnixMilliseconds(1709251199999LL);
    EXPECT_EQ(t.year, 2024);
    EXPECT_EQ(t.month, 2);
    EXPECT_EQ(t.day, 29);
    EXPECT_EQ(t.hour, 23);
    EXPECT_EQ(t.minute, 59);
    EXPECT_EQ(t.second, 59);
    EXPECT_EQ(t.millisecond, 999);
}

TEST(FatalExit, PrintsTheMessageAndExitsWithTheCode) {
    // The empty pattern accepts any output, so only the exit code is checked.
    EXPECT_EXIT(os::FatalExit(" ERROR:  something broke in Somewhere", 7, 10.0),
                testing::ExitedWithCode(7), "");
}

TEST(FatalExit, ExitsFromAWorkerThread) {
    // A call from a thread other than the main one must still end the whole process with its code.
    EXPECT_EXIT(
        {
            std::thread worker([] { os::FatalExit("worker failed", 3, 5.0); });
            worker.join();
        },
        testing::ExitedWithCode(3), "");
}

TEST(Files, RenameReportsFailureWithoutTouchingTheSource) {
    test_support::TempFolder folder;
    auto dir = folder.Path();
    std::string from = (dir / "a.bin").string();
    { std::ofstream(from) << "x"; }
    std::string error;
    // The target folder does not exist, so the rename fails, fills the error and keeps the source.
    EXPECT_FALSE(os::RenameFile(from, (dir / "missing" / "a.bad").string(), &error));
    EXPECT_FALSE(error.empty());
    EXPECT_TRUE(os::FileExists(from));
    EXPECT_TRUE(os::RenameFile(from, (dir / "a.bad").string()));
    EXPECT_FALSE(os::FileExists(from));
}

TEST(Files, RenameWithoutReplacingLeavesATakenNameAlone) {
    test_support::TempFolder folder;
    auto dir = folder.Path();
    std::string from = (dir / "a.bin").string(), to = (dir / "a.bad").string();
    { std::ofstream(from) << "new"; }
    { std::ofstream(to) << "old"; }
    std::string error;
    bool taken = false;
    // The taken flag separates a name already in use from other failures; the older file keeps its
    // bytes.
    EXPECT_FALSE(os::RenameFileNoReplace(from, to, &error, &taken));
    EXPECT_TRUE(taken);
    EXPECT_NE(error.find(to), std::string::npos) << error;
    std::string text;
    std::getline(std::ifstream(to), text);
    EXPECT_EQ(text, "old");
    EXPECT_TRUE(os::FileExists(from));

    std::filesystem::remove(to);
    EXPECT_TRUE(os::RenameFileNoReplace(from, to, &error, &taken));
    EXPECT_FALSE(taken);
    EXPECT_FALSE(os::FileExists(from));
    std::getline(std::ifstream(to), text);
    EXPECT_EQ(text, "new");
    // A missing source fails without reporting the name as taken.
    EXPECT_FALSE(os::RenameFileNoReplace((dir / "missing.bin").string(), to, &error, &taken));
    EXPECT_FALSE(taken);
}

TEST(FatalExit, AddsALineEndOnlyWhereTheMessageHasNone) {
    // The message goes to stdout; the death test reads stderr, so point one at the other.
    EXPECT_EXIT((dup2(2, 1), os::FatalExit(" Cannot open file x for writing \n", 1, 0.0)),
                testing::ExitedWithCode(1), "^ Cannot open file x for writing \n$");
    EXPECT_EXIT((dup2(2, 1), os::FatalExit("no line end", 2, 0.0)), testing::ExitedWithCode(2),
                "^no line end\n$");
}
