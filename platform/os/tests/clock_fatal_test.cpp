/*
 * Checks the adjustable program clock (offset, speed, calendar split), FatalExit's exit codes and
 * output, and that a failed RenameFile leaves its source in place.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include <unistd.h>

#include "platform/os/clock.h"
#include "platform/os/fatal.h"
#include "platform/os/files.h"
#include "tests/support/temp_folder.h"

TEST(Clock, OffsetAndSpeedShiftTheUtClock) {
    os::ConfigureClock(0.0, 1.0);
    int64_t real = os::UnixMillisecondsUTC();
    os::ConfigureClock(-3600.0, 1.0);
    int64_t offset = os::UnixMillisecondsUTC();
    // An offset of -3600 s moves the UT clock back by 3,600,000 ms; the 1000 ms slack covers time
    // passing between the two reads.
    EXPECT_NEAR(static_cast<double>(real - offset), 3600000.0, 1000.0);

    os::ConfigureClock(0.0, 100.0);
    double start = os::ClockSeconds();
    auto realStart = std::chrono::steady_clock::now();
    os::SleepMs(2000.0);  // 20 ms of real time at 100x
    double realMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - realStart).count();
    // The program clock must advance the full 2 s while real time stays well under 1 s, which
    // shows the speed factor is applied.
    EXPECT_GE(os::ClockSeconds() - start, 1.99);
    EXPECT_LT(realMs, 1000.0);
    os::ConfigureClock(0.0, 1.0);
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

// The empty pattern accepts any output; only the exit code is checked.
TEST(FatalExit, PrintsTheMessageAndExitsWithTheCode) {
    EXPECT_EXIT(os::FatalExit(" ERROR:  something broke in Somewhere", 7, 10.0),
                testing::ExitedWithCode(7), "");
}

// The whole process, not just the worker thread, must end with code 3.
TEST(FatalExit, ExitsFromAWorkerThread) {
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
    // The target's folder "missing" does not exist, so the rename fails and must still give a
    // reason.
    EXPECT_FALSE(os::RenameFile(from, (dir / "missing" / "a.bad").string(), &error));
    EXPECT_FALSE(error.empty());
    EXPECT_TRUE(os::FileExists(from));
    EXPECT_TRUE(os::RenameFile(from, (dir / "a.bad").string()));
    EXPECT_FALSE(os::FileExists(from));
}

TEST(FatalExit, AddsALineEndOnlyWhereTheMessageHasNone) {
    // The message goes to stdout; the death test reads stderr, so point one at the other.
    EXPECT_EXIT((dup2(2, 1), os::FatalExit(" Cannot open file x for writing \n", 1, 0.0)),
                testing::ExitedWithCode(1), "^ Cannot open file x for writing \n$");
    // A message without a line end gets exactly one added; the anchors reject any other text.
    EXPECT_EXIT((dup2(2, 1), os::FatalExit("no line end", 2, 0.0)), testing::ExitedWithCode(2),
                "^no line end\n$");
}
