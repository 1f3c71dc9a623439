// Duskwatch's nights that count the running schedulers of their station as a lone station's
// scheduler (board 0) does, and the one scheduler of a station and board.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "base/process.h"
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

// Ends a process the test started when the test leaves, also by a failed assertion.
struct EndsWithTheTest {
    os::Process& process;
    ~EndsWithTheTest() { process.Kill(); }
};

// A stand-in for another scheduler: a sleep named Duskwatch, working in the folder given.
bool FakeScheduler(const DuskwatchStation& station, os::Process& process, const std::string& folder,
                   const std::string& seconds) {
    const fs::path program = station.Temp() / "Duskwatch";
    if (!fs::exists(fs::symlink_status(program))) fs::create_symlink("/bin/sleep", program);
    os::ProcessOptions options;
    options.workingFolder = folder;
    return process.Start(program.string(), {seconds}, options);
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

TEST(NightInstances, BoardZeroWaitsInStepsUntilItRunsAloneCountingItsStationsSchedulersOnly) {
    DuskwatchStation station("instances_wait");
    station.Board(0);
    station.Ini(std::string("CaptureProgram=grab2255.exe\r\ncameralist=000101\r\nSunAngle=-12\r\n") + kMailBase);
    // Two other schedulers of this station, until the night has seen them in two of its steps,
    // and one of another station, which never counts.
    fs::create_directories(station.Temp() / "elsewhere");
    os::Process a, b, other;
    EndsWithTheTest endA{a}, endB{b}, endOther{other};
    ASSERT_TRUE(FakeScheduler(station, a, station.Path(""), "600"));
    ASSERT_TRUE(FakeScheduler(station, b, station.Path(""), "600"));
    ASSERT_TRUE(FakeScheduler(station, other, (station.Temp() / "elsewhere").string(), "600"));
    bool seen = false;
    DuskwatchRun run = station.RunWhile(AfterSunset(), 1000.0, std::nullopt, 600.0, [&](os::Process&) {
        // A 300-second step is 0.3 s.
        seen = test_support::WaitUntil([&] { return StepsSeeingAtLeast(station.LogsSoFar(), 3) >= 2; });
        a.Kill();
        b.Kill();
    });
    other.Kill();
    EXPECT_TRUE(seen) << run.log;
    EXPECT_EQ(StepsSeeingAtLeast(run.log, 4), 0) << run.log;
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
    os::Process hung;
    EndsWithTheTest end{hung};
    ASSERT_TRUE(FakeScheduler(station, hung, station.Path(""), "120"));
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

// A second Duskwatch of the same station and board, started while the first waits for dusk:
// it refuses to start, logs and mails why, and touches nothing of the first one's (its log,
// its cameras); the first goes on.
TEST(NightInstances, ASecondSchedulerOfTheStationAndBoardRefusesToStart) {
    DuskwatchStation station("instances_second");
    station.PowerScripts();
    station.Ini(std::string("CaptureProgram=grab2255.exe\r\ncameralist=000101\r\nSunAngle=-12\r\n"
                            "PowerCamera=true\r\n") + kMailBase);
    station.Script("wait 86400000\n");
    const long double afternoon = AfterSunset() - 5 * 3600;
    os::Process first;
    EndsWithTheTest end{first};
    ASSERT_TRUE(station.Start(first, afternoon, 10.0));
    ASSERT_TRUE(test_support::WaitUntil([&] { return Has(station.LogsSoFar(), "LongDelay : "); }));
    const std::string firstLog = station.LogsSoFar();

    DuskwatchRun second = station.Run(afternoon, 10.0);
    EXPECT_EQ(second.exitCode, scheduler::kExitSchedulerRunning) << second.log;
    EXPECT_FALSE(first.Poll().has_value());
    EXPECT_TRUE(Has(second.log, " did not start: Duskwatch " + std::to_string(first.Id()) +
                                    " runs for this station (" + (station.Temp() / "ORVI").string() + "/) and board 0"))
        << second.log;
    EXPECT_TRUE(Has(second.log, "-----------Procedure FormClose-------------")) << second.log;
    test_support::WaitUntil([&] { return Has(station.Mails(), "\r\nOrvi 101 Scheduler not started\r\n"); });
    EXPECT_EQ(CountOf(station.Mails(), "\r\nOrvi 101 Scheduler not started\r\n"), 1) << station.Mails();
    // The first one's log is its own, the cameras were not touched, nothing was captured.
    EXPECT_EQ(second.logNames.size(), 2u);
    EXPECT_TRUE(station.LogsSoFar().find(firstLog) != std::string::npos);
    EXPECT_FALSE(Has(firstLog, "did not start")) << firstLog;
    EXPECT_EQ(ReadBytes(station.Path("power.txt")), "");
    EXPECT_EQ(station.Recorded(), "");
    first.Kill();
}

// Two started in the same moment: exactly one goes on.
TEST(NightInstances, OfTwoSchedulersStartedTogetherOneGoesOn) {
    DuskwatchStation station("instances_together");
    station.Ini(std::string("CaptureProgram=grab2255.exe\r\ncameralist=000101\r\nSunAngle=-12\r\n") + kMailBase);
    station.Script("wait 86400000\n");
    const long double afternoon = AfterSunset() - 5 * 3600;
    os::Process one, two;
    EndsWithTheTest endOne{one}, endTwo{two};
    ASSERT_TRUE(station.Start(one, afternoon, 10.0));
    ASSERT_TRUE(station.Start(two, afternoon, 10.0));
    std::optional<int> first, second;
    ASSERT_TRUE(test_support::WaitUntil([&] {
        first = one.Poll();
        second = two.Poll();
        return first.has_value() || second.has_value();
    }, 120));
    // The one refused ends; the other stays, waiting for dusk.
    EXPECT_FALSE(first.has_value() && second.has_value());
    EXPECT_EQ(first.value_or(second.value_or(-1)), scheduler::kExitSchedulerRunning);
    EXPECT_FALSE(one.Poll().has_value() && two.Poll().has_value());
    one.Kill();
    two.Kill();
    EXPECT_EQ(CountOf(station.LogsSoFar(), " did not start: Duskwatch "), 1) << station.LogsSoFar();
}

// Two started in the same instant, each with mail to send (the winner's two disk mails, the
// loser's refusal) and a sender slow to read its job: the station's mail jobs go one at a time,
// so each mail is sent once, and each sender's "Email sent" line lands in the log of the
// scheduler whose mail it sent.
TEST(NightInstances, TwoSchedulersStartedTogetherSendTheirMailsOneAtATime) {
    DuskwatchStation station("instances_mails");
    station.Ini(std::string("CaptureProgram=grab2255.exe\r\ncameralist=000101\r\nSunAngle=-12\r\n"
                            "Ncameras=2\r\ndiskspacewarning.days=3\r\n") + kMailBase);
    station.Script("wait 86400000\n");
    // The sender reads its job a second after it starts, then logs into the job's log.
    scheduler_test::WriteBytes(station.Path("sendout"),
                               "#!/bin/sh\nsleep 1\njob=$(cat Mail.tmp)\n"
                               "printf '%s\\n=====\\n' \"$job\" >> mails.txt\n"
                               "log=$(printf '%s\\n' \"$job\" | sed -n 1p | tr -d '\\r')\n"
                               "subject=$(printf '%s\\n' \"$job\" | sed -n 4p | tr -d '\\r')\n"
                               "printf 'Email sent : %s\\r\\n' \"$subject\" >> \"$log\"\n");
    fs::permissions(station.Path("sendout"), fs::perms::owner_all);
    const long double afternoon = AfterSunset() - 5 * 3600;
    os::Process one, two;
    EndsWithTheTest endOne{one}, endTwo{two};
    // Free space for not even one night: the winner mails "Disk Full" and the LOW warning.
    ASSERT_TRUE(station.Start(one, afternoon, 10.0, 1000));
    ASSERT_TRUE(station.Start(two, afternoon, 10.0, 1000));
    // Three jobs, each read by its sender, which then logged it.
    ASSERT_TRUE(test_support::WaitUntil([&] {
        return CountOf(station.Mails(), "=====\n") >= 3 && CountOf(station.LogsSoFar(), "Email sent : ") >= 3;
    }, 120)) << station.Mails() << station.LogsSoFar();
    const std::string mails = station.Mails();
    EXPECT_EQ(CountOf(mails, "=====\n"), 3) << mails;
    EXPECT_EQ(CountOf(mails, "\nOrvi 101 Disk Full\r\n"), 1) << mails;
    EXPECT_EQ(CountOf(mails, "\nWARNING : Orvi 101 DiskSpace running LOW\r\n"), 1) << mails;
    EXPECT_EQ(CountOf(mails, "\nOrvi 101 Scheduler not started\r\n"), 1) << mails;
    // The loser's log has the line of its own mail; the winner's the lines of its two.
    std::string winner, loser;
    for (const auto& entry : fs::directory_iterator(station.Path("logs"))) {
        const std::string log = ReadBytes(entry.path().string());
        (Has(log, " did not start: Duskwatch ") ? loser : winner) += log;
    }
    EXPECT_EQ(CountOf(loser, "Email sent : "), 1) << loser;
    EXPECT_EQ(CountOf(loser, "Email sent : Orvi 101 Scheduler not started\r\n"), 1) << loser;
    EXPECT_EQ(CountOf(winner, "Email sent : "), 2) << winner;
    EXPECT_EQ(CountOf(winner, "Email sent : Orvi 101 Disk Full\r\n"), 1) << winner;
    EXPECT_EQ(CountOf(winner, "Email sent : WARNING : Orvi 101 DiskSpace running LOW\r\n"), 1) << winner;
    one.Kill();
    two.Kill();
}
