// Duskwatch's nights that count the running schedulers as a lone station's scheduler (board 0)
// does: they wait for every other Duskwatch, so they hold a lock no other Duskwatch test runs
// beside.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/os/process.h"
#include "scheduler/exit_codes.h"
#include "scheduler/tests/duskwatch_station.h"
#include "tests/support/files.h"
#include "tests/support/wait.h"

namespace fs = std::filesystem;
using scheduler_test::DuskwatchRun;
using scheduler_test::AfterSunset;
using scheduler_test::DuskwatchStation;
using scheduler_test::kMailBase;
using scheduler_test::ReadBytes;
using test_support::CountOf;

namespace {

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// How many of the logged counts of running schedulers ("N_Duskwatch : n") are at least `least`.
int StepsSeeingAtLeast(const std::string& log, int least) {
    const std::string label = "N_Duskwatch : ";
    int steps = 0;
    for (size_t at = log.find(label); at != std::string::npos; at = log.find(label, at + label.size())) {
        if (std::atoi(log.c_str() + at + label.size()) >= least) ++steps;
    }
    return steps;
}

}  // namespace

TEST(NightFaults, AValueThatDoesNotConvertEndsTheNightLoggedMailedAndPoweredOff) {
    DuskwatchStation station("bad_value");
    station.PowerScripts();
    station.Ini(std::string("CaptureProgram=grab2255.exe\r\ncameralist=000101\r\nSunAngle=-12\r\nPowerCamera=true\r\n"
                            "#detect_processes=two\r\n") + kMailBase);
    DuskwatchRun run = station.Run(AfterSunset(), 10.0);
    EXPECT_EQ(run.exitCode, scheduler::kExitNightFailed) << run.log;
    EXPECT_TRUE(Has(run.log, " HOOK: ")) << run.log;
    EXPECT_TRUE(Has(run.log, "is not a whole number")) << run.log;
    // The sender may still be running when the scheduler has ended.
    test_support::WaitUntil([&] { return Has(station.Mails(), "\r\nOrvi 101 Night run failed\r\n"); });
    EXPECT_TRUE(Has(station.Mails(), "\r\nOrvi 101 Night run failed\r\n")) << run.log;
    EXPECT_TRUE(Has(station.Mails(), "Orvi 101 The night run stopped: ")) << run.log;
    EXPECT_EQ(ReadBytes(station.Path("power.txt")), "on\noff\n");
    EXPECT_EQ(station.Recorded(), "");  // it stopped before the capture

    // The next night's scheduler, of board 0 as a lone station's is, does not wait for it.
    station.Board(-1);
    station.Ini(std::string("CaptureProgram=grab2255.exe\r\ncameralist=000101\r\nSunAngle=-12\r\n") + kMailBase);
    DuskwatchRun next = station.Run(AfterSunset() + 86400, 3000.0, std::nullopt, 600.0);
    EXPECT_EQ(next.exitCode, scheduler::kExitNightDone) << next.log;
    EXPECT_TRUE(Has(next.log, "N_Duskwatch : ")) << next.log;
    EXPECT_FALSE(Has(next.log, "N_Board : ")) << next.log;  // no Sensoray812_config.txt: board 0
}

TEST(NightInstances, BoardZeroWaitsInStepsUntilItRunsAlone) {
    DuskwatchStation station("instances_wait");
    station.Board(0);
    station.Ini(std::string("CaptureProgram=grab2255.exe\r\ncameralist=000101\r\nSunAngle=-12\r\n") + kMailBase);
    // Two other schedulers, until the night has seen them in two of its steps.
    fs::create_symlink("/bin/sleep", station.Temp() / "Duskwatch");
    os::Process a, b;
    ASSERT_TRUE(a.Start((station.Temp() / "Duskwatch").string(), {"600"}));
    ASSERT_TRUE(b.Start((station.Temp() / "Duskwatch").string(), {"600"}));
    bool seen = false;
    DuskwatchRun run = station.RunWhile(AfterSunset(), 1000.0, std::nullopt, 600.0, [&](os::Process&) {
        // A 300-second step is 0.3 s; a Duskwatch of another test running meanwhile counts too.
        seen = test_support::WaitUntil([&] { return StepsSeeingAtLeast(station.LogsSoFar(), 3) >= 2; });
        a.Kill();
        b.Kill();
    });
    EXPECT_TRUE(seen) << run.log;
    EXPECT_EQ(run.exitCode, scheduler::kExitNightDone) << run.log;
    EXPECT_TRUE(Has(run.log, "N_Board : 0")) << run.log;
    // It went on in the first step that found it alone.
    EXPECT_EQ(CountOf(run.log, "N_Duskwatch : 1"), 1) << run.log;
    EXPECT_EQ(run.log.rfind("N_Duskwatch : "), run.log.find("N_Duskwatch : 1")) << run.log;
}

TEST(NightInstances, AfterTwelveHoursTheWaitEndsWithOneMail) {
    DuskwatchStation station("instances_bound");
    station.Board(0);
    station.Ini(std::string("CaptureProgram=grab2255.exe\r\ncameralist=000101\r\nSunAngle=-12\r\n") + kMailBase);
    fs::create_symlink("/bin/sleep", station.Temp() / "Duskwatch");
    os::Process hung;
    ASSERT_TRUE(hung.Start((station.Temp() / "Duskwatch").string(), {"120"}));
    DuskwatchRun run = station.Run(AfterSunset(), 20000.0, std::nullopt, 600.0);  // 12 hours in seconds
    hung.Kill();
    EXPECT_EQ(run.exitCode, scheduler::kExitNightDone) << run.log;
    EXPECT_GE(CountOf(run.log, "N_Duskwatch : "), 145);
    EXPECT_TRUE(Has(run.log, "more schedulers than boards after 12 hours of waiting: going on")) << run.log;
    // The sender may still be running when the sped-up scheduler has ended.
    test_support::WaitUntil([&] { return Has(station.Mails(), "\r\nOrvi 101 Schedulers waiting\r\n"); });
    EXPECT_EQ(CountOf(station.Mails(), "\r\nOrvi 101 Schedulers waiting\r\n"), 1) << run.log;
    EXPECT_LT(run.log.find("after 12 hours"), run.log.find("CapturedSession : "));
}
