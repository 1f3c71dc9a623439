// The night run of Duskwatch as a process on temporary station folders, the capture programs
// played by the recorder stand-in: which program starts with which arguments, the capture's
// result and its mail, test sessions, further sessions, Alt+S and the guarded night run.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "lib/station/launch.h"
#include "lib/station/listings.h"
#include "lib/station/log.h"
#include "base/process.h"
#include "scheduler/duskwatch.h"
#include "scheduler/duskwatch_view.h"
#include "scheduler/exit_codes.h"
#include "scheduler/left_programs.h"
#include "scheduler/tests/duskwatch_station.h"
#include "tests/support/child.h"
#include "tests/support/files.h"
#include "tests/support/wait.h"

namespace fs = std::filesystem;
using scheduler_test::DuskwatchRun;
using scheduler_test::AfterSunset;
using scheduler_test::DuskwatchStation;
using scheduler_test::kMailBase;
using scheduler_test::ReadBytes;
using test_support::CountOf;
using scheduler_test::WriteBytes;

namespace {

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// A session folder under CapturedFiles with FF files of the cameras.
void Session(const DuskwatchStation& station, const std::string& name, const std::vector<std::string>& cameras) {
    fs::create_directories(station.Path("CapturedFiles/" + name));
    for (const std::string& camera : cameras) {
        WriteBytes(station.Path("CapturedFiles/" + name + "/FF_" + camera + "_20241210_220000_000_0000000.bin"), "ff");
    }
}

}  // namespace

namespace {

struct LaunchCase {
    const char* name;
    const char* configured;   // CaptureProgram=
    const char* standIn;      // the stand-in's name; empty: none runs
    const char* behaviour;    // the stand-in's exit
    const char* parameters;   // after "ParamString : "; the base folder follows
    const char* terminated;   // the Test text
    bool failureMail;
};

void PrintTo(const LaunchCase& c, std::ostream* out) { *out << c.name; }

}  // namespace

class NightCaptureLaunch : public testing::TestWithParam<LaunchCase> {};

TEST_P(NightCaptureLaunch, StartsTheProgramWithItsArgumentsAndShowsItsResult) {
    const LaunchCase& c = GetParam();
    DuskwatchStation station(std::string("launch_") + c.name);
    station.Ini(std::string("CaptureProgram=") + c.configured +
                "\r\ncameralist=000101 000102 000103 000104\r\n1st_Camera_number=000101\r\n"
                "archive_flag=1// copy\r\n#detect_processes=2\r\nSunAngle=-12\r\n" + kMailBase);
    fs::remove(station.Path("grab2255"));
    if (*c.standIn != '\0') station.StandIn(c.standIn, c.behaviour);
    DuskwatchRun run = station.Run(AfterSunset(), 10.0);
    EXPECT_EQ(run.exitCode, scheduler::kExitNightDone) << run.log;
    std::string base = station.Temp().string() + "/";
    std::string parameters = *c.standIn == '\0' ? "" : c.parameters + base;
    EXPECT_TRUE(Has(run.log, "ParamString : " + parameters + "\r\n")) << run.log;
    EXPECT_TRUE(Has(run.log, std::string(": ") + c.terminated + "\r\n")) << run.log;
    EXPECT_EQ(Has(station.Mails(), "\r\nOrvi 101 Capture Failed\r\n"), c.failureMail) << run.log;
    if (c.failureMail) {
        EXPECT_TRUE(Has(station.Mails(), std::string("\r\nOrvi 101 ") + c.terminated + "\r\n")) << run.log;
    }
    std::string recorded = station.Recorded();
    if (*c.standIn == '\0') {
        EXPECT_EQ(recorded, "");
        EXPECT_TRUE(Has(run.log, std::string("ExecuteFile : ") + c.configured + "Is not supported !!!! FATAL ERROR!!!!"));
        return;
    }
    // Started from the station folder, with no input script, the base folder one argument.
    EXPECT_TRUE(Has(recorded, std::string("start\t") + c.standIn + "\t" + station.Path("") .substr(0, station.Path("").size() - 1) + "\t-\t"))
        << recorded;
    EXPECT_TRUE(Has(recorded, "\t" + base + "\n")) << recorded;
}

INSTANTIATE_TEST_SUITE_P(
    Table, NightCaptureLaunch,
    testing::Values(
        LaunchCase{"grabusb_23", "grabusb.exe", "grabusb", "23", "1 2 -12 ",
                   "Capturing terminated : Error 23 - No video Digitizer Device found", true},
        LaunchCase{"grab2255_blank_inside", "grab 2255.exe", "grab2255", "0",
                   "1 000101 000102 000103 000104 2 -12 ", "Capturing terminated : Error 0 - Normal completion", false},
        LaunchCase{"grab2255_23", "grab2255", "grab2255", "23", "1 000101 000102 000103 000104 2 -12 ",
                   "Capturing terminated : Error23 - Capture 2 thread could not begin", true},
        LaunchCase{"grab2255_72", "grab2255.exe", "grab2255", "72", "1 000101 000102 000103 000104 2 -12 ",
                   "Capturing terminated : Error72 - Capture ended early: disk full", true},
        LaunchCase{"grab2255_killed", "grab2255.exe", "grab2255", "kill", "1 000101 000102 000103 000104 2 -12 ",
                   "Capturing terminated : Error 137", true},
        LaunchCase{"grab812_0", "grab812.exe", "grab812", "0", "Sensoray812_config.txt  1 000101 2 -12 ",
                   "Capturing terminated : Error 0 - Normal completion", false},
        LaunchCase{"grab817_10", "grab817.exe", "grab817", "10", "000101 2 -12 ",
                   "Capturing terminated : Error10 - Memory not allocated for working arrays", true},
        LaunchCase{"grabusb_dry_5", "grabusb_dry.exe", "grabusb_dry", "5", "1 2 -12 ", "Capturing terminated : ", true},
        LaunchCase{"unsupported", "grab999.exe", "", "", "", "Capturing terminated : ", true},
        LaunchCase{"a_path", "../../bin/sh", "", "", "", "Capturing terminated : ", true}),
    [](const testing::TestParamInfo<LaunchCase>& info) { return std::string(info.param.name); });

TEST(NightCapture, AProgramMissingAnArgumentEndsWithItsNoAnswerCode) {
    // The real grab2255, with one camera in the list: it asks for the base folder, and with no
    // one to answer it ends at once.
    DuskwatchStation station("launch_no_answer");
    fs::remove(station.Path("grab2255"));
    // No camera list: only the archive flag is taken from the command line.
    station.Ini(std::string("CaptureProgram=grab2255.exe\r\n1st_Camera_number=000101\r\nSunAngle=-12\r\n") + kMailBase);
    DuskwatchRun run = station.Run(AfterSunset(), 10.0);
    EXPECT_EQ(run.exitCode, scheduler::kExitNightDone) << run.log;
    EXPECT_TRUE(Has(run.log, "Capturing terminated : Error79 - Capture refused: no answer on the console")) << run.log;
    EXPECT_TRUE(Has(station.Mails(), "\r\nOrvi 101 Capture Failed\r\n")) << run.log;
}

TEST(NightSessions, ATestSessionIsProcessedWithoutCaptureOrFailureMail) {
    DuskwatchStation station("test_session");
    station.PowerScripts();
    Session(station, "2024_12_09_22_00_00", {"000101", "000102"});
    station.Ini(std::string("CaptureProgram=grab2255.exe\r\ncameralist=000101\r\nSunAngle=-12\r\nPowerCamera=true\r\n"
                            "TestSession=2024_12_09_22_00_00\r\nConfirmation=true\r\n") + kMailBase);
    DuskwatchRun run = station.Run(AfterSunset(), 10.0);
    EXPECT_EQ(run.exitCode, scheduler::kExitNightDone) << run.log;
    EXPECT_EQ(station.Recorded(), "");  // no capture
    EXPECT_FALSE(Has(station.Mails(), "Capture Failed")) << station.Mails();
    EXPECT_TRUE(Has(run.log, "CapturedSession : " + station.Path("CapturedFiles/2024_12_09_22_00_00"))) << run.log;
    EXPECT_TRUE(Has(run.log, "ArchivedSession : " + station.Path("ArchivedFiles/2024_12_09_22_00_00"))) << run.log;
    EXPECT_TRUE(Has(run.log, "Str_Session : 2024_12_09_22_00_00"));
    EXPECT_TRUE(Has(run.log, "------------Procedure Calibrate------------")) << run.log;
    // Confirmed by the operator: nothing packaged, no further session.
    EXPECT_TRUE(Has(run.log, "Searching confirmation setting : Confirmation=true"));
    EXPECT_FALSE(fs::exists(station.Path("SubmissionFiles")));
    EXPECT_TRUE(fs::exists(station.Path("CapturedFiles/2024_12_09_22_00_00")));
    EXPECT_EQ(CountOf(run.log, "------------Procedure TimerProc2------------"), 1);
    // The log goes on under the session's name, its first camera six digits wide.
    bool named = false;
    for (const std::string& name : run.logNames) named = named || name == "DuskwatchGUI_2024_12_09_000101_22_00_00.log";
    EXPECT_TRUE(named);
    // Power on at once (after sunset), off in the night run, once each.
    EXPECT_EQ(ReadBytes(station.Path("power.txt")), "on\noff\n");
    EXPECT_LT(run.log.find("Power Camera OFF"), run.log.find("CapturedSession : "));
}

struct UnsafeSessionCase {
    const char* name;
    const char* value;
    const char* snapshots = nullptr;  // a live viewer's snapshot folder made under CapturedFiles
};

class NightUnsafeTestSession : public testing::TestWithParam<UnsafeSessionCase> {};

TEST_P(NightUnsafeTestSession, IsNoSessionAndTheNightCaptures) {
    DuskwatchStation station(std::string("unsafe_session_") + GetParam().name);
    fs::create_directories(station.Path("CapturedFiles"));
    fs::create_directories(station.Temp() / "elsewhere");
    const std::string snapshot =
        GetParam().snapshots ? station.Path("CapturedFiles/") + GetParam().snapshots + "/Snapshot_0001.bmp" : "";
    if (!snapshot.empty()) {
        fs::create_directories(fs::path(snapshot).parent_path());
        WriteBytes(snapshot, "BM a snapshot");
    }
    station.Ini(std::string("CaptureProgram=grab2255.exe\r\ncameralist=000101\r\nSunAngle=-12\r\nTestSession=") +
                GetParam().value + "\r\nConfirmation=false\r\n" + kMailBase);
    DuskwatchRun run = station.Run(AfterSunset(), 10.0);
    EXPECT_EQ(run.exitCode, scheduler::kExitNightDone) << run.log;
    EXPECT_TRUE(Has(station.Recorded(), "start\tgrab2255\t")) << station.Recorded();
    EXPECT_FALSE(Has(run.log, "CapturedSession : " + station.Temp().string() + "/elsewhere")) << run.log;
    EXPECT_FALSE(fs::exists(station.Path("SubmissionFiles"))) << run.log;  // no session at all
    if (!snapshot.empty()) {
        EXPECT_EQ(ReadBytes(snapshot), "BM a snapshot");
    }
}

INSTANTIATE_TEST_SUITE_P(Table, NightUnsafeTestSession,
                         testing::Values(UnsafeSessionCase{"parent", "../../elsewhere"},
                                         UnsafeSessionCase{"dot_dot", ".."},
                                         UnsafeSessionCase{"backslash", "..\\..\\elsewhere"},
                                         UnsafeSessionCase{"empty", ""},
                                         UnsafeSessionCase{"missing", "2024_01_01_00_00_00"},
                                         UnsafeSessionCase{"snapshots", "2024_01_01_Snapshots", "2024_01_01_Snapshots"}),
                         [](const testing::TestParamInfo<UnsafeSessionCase>& info) {
                             return std::string(info.param.name);
                         });

TEST(NightSessions, EachSessionLeftIsRunOnceNewestFirstWithoutCaptureAndSubmittedOnce) {
    DuskwatchStation station("two_sessions");
    Session(station, "2024_12_08_22_00_00", {"000102"});
    Session(station, "2024_12_09_22_00_00", {});  // no FF file: nothing to post-process
    // The first session's detection file and operator's notes: its own submission's only.
    fs::create_directories(station.Path("ArchivedFiles/2024_12_08_22_00_00"));
    WriteBytes(station.Path("ArchivedFiles/2024_12_08_22_00_00/FTPdetectinfo_000102_2024_12_08_22_00_00.txt"),
               "Meteor Count = 000000\r\n");
    WriteBytes(station.Path("ArchivedFiles/2024_12_08_22_00_00/User_Notables_first.txt"), "first night\r\n");
    station.Ini(std::string("CaptureProgram=grab2255.exe\r\ncameralist=000101\r\nSunAngle=-12\r\n"
                            "TestSession=2024_12_08_22_00_00\r\nConfirmation=false\r\nftpupload=false\r\n") +
                kMailBase);
    DuskwatchRun run = station.Run(AfterSunset(), 10.0);
    EXPECT_EQ(run.exitCode, scheduler::kExitNightDone) << run.log;
    EXPECT_EQ(station.Recorded(), "");  // TestSession= named the first; the others never capture
    EXPECT_EQ(CountOf(run.log, "------------Procedure TimerProc2------------"), 2) << run.log;
    size_t first = run.log.find("CapturedSession : " + station.Path("CapturedFiles/2024_12_08_22_00_00"));
    size_t second = run.log.find("CapturedSession : " + station.Path("CapturedFiles/2024_12_09_22_00_00"));
    ASSERT_NE(first, std::string::npos) << run.log;
    ASSERT_NE(second, std::string::npos) << run.log;
    EXPECT_LT(first, second);
    // A further run takes the session, not TestSession= again.
    EXPECT_EQ(CountOf(run.log, "CapturedSession : " + station.Path("CapturedFiles/2024_12_08_22_00_00")), 1);
    EXPECT_FALSE(Has(run.log, "CapturedSession still in CapturedFiles")) << run.log;
    EXPECT_FALSE(Has(station.Mails(), "Session not submitted")) << station.Mails();

    // Each session submitted once: its folders, its log, one zip each; nothing of the first
    // session in the second's submission.
    const std::string one = station.Path("SubmissionFiles/2024_12_08_000102_22_00_00/");
    const std::string two = station.Path("SubmissionFiles/2024_12_09_000101_22_00_00/");
    EXPECT_TRUE(fs::exists(one + "CapturedFiles/2024_12_08_22_00_00/FF_000102_20241210_220000_000_0000000.bin"));
    EXPECT_TRUE(fs::exists(two + "CapturedFiles/2024_12_09_22_00_00"));
    EXPECT_TRUE(fs::exists(one + "ArchivedFiles/2024_12_08_22_00_00/FTPdetectinfo_000102_2024_12_08_22_00_00.txt"));
    EXPECT_TRUE(fs::exists(one + "FTP/User_Notables_first.txt")) << run.log;
    EXPECT_TRUE(fs::exists(one + "Logs/DuskwatchGUI_2024_12_08_000102_22_00_00.log"));
    EXPECT_TRUE(fs::exists(two + "Logs/DuskwatchGUI_2024_12_09_000101_22_00_00.log"));
    std::vector<std::string> ftpTwo;
    for (const auto& e : fs::directory_iterator(two + "FTP")) ftpTwo.push_back(e.path().filename().string());
    EXPECT_EQ(ftpTwo, std::vector<std::string>{"Auto_Notables_0001012024_12_09_22_00_00.txt"});
    // The first session's post-processing noted the window's text; the second's notes are its own.
    EXPECT_EQ(ReadBytes(two + "FTP/Auto_Notables_0001012024_12_09_22_00_00.txt"), "No BinFiles in CapturedFolder\r\n");
    EXPECT_FALSE(Has(ReadBytes(two + "Logs/DuskwatchGUI_2024_12_09_000101_22_00_00.log"), "2024_12_08_22_00_00"));
    std::vector<std::string> zips;
    for (const auto& e : fs::directory_iterator(station.Path("Submitted"))) zips.push_back(e.path().filename().string());
    std::sort(zips.begin(), zips.end());
    EXPECT_EQ(zips, (std::vector<std::string>{"2024_12_08_000102_22_00_00_01.zip", "2024_12_09_000101_22_00_00_01.zip"}));
    EXPECT_TRUE(station::DirectoryIsEmpty(station.Path("CapturedFiles")));
}

TEST(NightSessions, ASessionWhoseFolderCannotMoveIsProcessedOnceMailedOnceAndLeft) {
    DuskwatchStation station("move_fails");
    Session(station, "2024_12_08_22_00_00", {"000102"});
    Session(station, "2024_12_09_22_00_00", {"000101"});
    // Where the first session's folder would go, a file stands: the folder cannot move there.
    fs::create_directories(station.Path("SubmissionFiles/2024_12_08_000102_22_00_00"));
    WriteBytes(station.Path("SubmissionFiles/2024_12_08_000102_22_00_00/CapturedFiles"), "in the way");
    station.Ini(std::string("CaptureProgram=grab2255.exe\r\ncameralist=000101\r\nSunAngle=-12\r\n"
                            "TestSession=2024_12_08_22_00_00\r\nConfirmation=false\r\nftpupload=false\r\n") +
                kMailBase);
    DuskwatchRun run = station.Run(AfterSunset(), 10.0);
    EXPECT_EQ(run.exitCode, scheduler::kExitNightDone) << run.log;
    EXPECT_EQ(CountOf(run.log, "------------Procedure TimerProc2------------"), 2) << run.log;
    EXPECT_EQ(CountOf(run.log, "CapturedSession : " + station.Path("CapturedFiles/2024_12_08_22_00_00")), 1) << run.log;
    EXPECT_EQ(CountOf(run.log, "CapturedSession still in CapturedFiles after its run, left there : " +
                                   station.Path("CapturedFiles/2024_12_08_22_00_00")),
              1)
        << run.log;
    EXPECT_EQ(CountOf(station.Mails(), "\r\nOrvi 101 Session not submitted\r\n"), 1) << station.Mails();
    // Its FF file is where it was; the other session went its way.
    EXPECT_TRUE(fs::exists(station.Path("CapturedFiles/2024_12_08_22_00_00/FF_000102_20241210_220000_000_0000000.bin")));
    EXPECT_FALSE(fs::exists(station.Path("CapturedFiles/2024_12_09_22_00_00")));
    EXPECT_TRUE(fs::exists(station.Path("SubmissionFiles/2024_12_09_000101_22_00_00/CapturedFiles/2024_12_09_22_00_00")));
}

TEST(NightSessions, WithoutAConfirmationLineNothingIsPackaged) {
    DuskwatchStation station("no_confirmation_line");
    Session(station, "2024_12_09_22_00_00", {"000101"});
    station.Ini(std::string("CaptureProgram=grab2255.exe\r\ncameralist=000101\r\nSunAngle=-12\r\n") + kMailBase);
    DuskwatchRun run = station.Run(AfterSunset(), 10.0);
    EXPECT_EQ(run.exitCode, scheduler::kExitNightDone) << run.log;
    EXPECT_TRUE(Has(run.log, "Searching confirmation setting : \r\n")) << run.log;
    EXPECT_FALSE(fs::exists(station.Path("SubmissionFiles")));
}

TEST(NightSessions, ACaptureWithoutFFFilesNamesTheLogWithTheStationCameraSixDigitsWide) {
    DuskwatchStation station("no_ff_files");
    fs::create_directories(station.Path("CapturedFiles/2024_12_10_22_00_00"));
    station.Ini(std::string("CaptureProgram=grab2255.exe\r\ncameralist=000101\r\nSunAngle=-12\r\n") + kMailBase);
    DuskwatchRun run = station.Run(AfterSunset(), 10.0);
    EXPECT_EQ(run.exitCode, scheduler::kExitNightDone) << run.log;
    bool named = false;
    for (const std::string& name : run.logNames) named = named || name == "DuskwatchGUI_2024_12_10_000101_22_00_00.log";
    EXPECT_TRUE(named) << run.log;
    EXPECT_FALSE(Has(run.log, "------------Procedure Calibrate------------"));  // nothing to post-process
}

TEST(NightKeys, AltSDuringTheCountdownPowersOnAndStartsTheNightAtOnce) {
    DuskwatchStation station("alt_s");
    station.PowerScripts();
    station.Ini(std::string("CaptureProgram=grab2255.exe\r\ncameralist=000101\r\nSunAngle=-12\r\nPowerCamera=true\r\n") +
                kMailBase);
    long double sunset = AfterSunset() - 60;
    station.Script("wait 2000\nkey Alt+S\nwait 86400000\n");
    DuskwatchRun run = station.Run(sunset - 2 * 3600, 1.0);
    EXPECT_EQ(run.exitCode, scheduler::kExitNightDone) << run.log;
    size_t key = run.log.find("Alt+S : the night starts now");
    size_t on = run.log.find("Power Camera ON");
    size_t night = run.log.find("------------Procedure TimerProc2------------");
    ASSERT_NE(key, std::string::npos) << run.log;
    EXPECT_LT(key, on);
    EXPECT_LT(on, night);
    EXPECT_TRUE(Has(station.Recorded(), "start\tgrab2255\t"));
    // Two hours before sunset.
    double started = scheduler_test::LoggedSecondsOfDay(run.log, "------------Procedure TimerProc2------------");
    EXPECT_NEAR(scheduler_test::DayDifference(started, scheduler_test::SecondsOfDay(sunset - 2 * 3600)), 0, 60);
}

TEST(NightKeys, OtherKeysDoNothing) {
    DuskwatchStation station("other_keys");
    station.Script("key S\nkey Alt+X\nsave labels\nclose\n");
    DuskwatchRun run = station.Run(AfterSunset() - 3 * 3600, 1.0);
    EXPECT_EQ(run.exitCode, scheduler::kExitClosedEarly) << run.log;
    EXPECT_FALSE(Has(run.log, "Procedure TimerProc2"));
}

namespace {

// A view whose end of the program comes back to the test as an exception.
struct Halted {
    int code;
};

class RecordingView : public scheduler::DuskwatchView {
public:
    void SetCaption(const std::string& control, const std::string& text) override { captions_[control] = text; }
    std::string Caption(const std::string& control) const override {
        auto it = captions_.find(control);
        return it == captions_.end() ? "" : it->second;
    }
    void ErrorBox(const std::string&) override {}
    [[noreturn]] void Halt(int exitCode) override { throw Halted{exitCode}; }

private:
    std::map<std::string, std::string> captions_;
};

}  // namespace

TEST(NightKeys, AltSOnceTheNightRunHasStartedStartsNoSecondNight) {
    scheduler_test::TempFolder folder("alt_s_started");
    fs::create_directories(folder.Path() / "ORVI" / "logs");
    station::SetLogFileName((folder.Path() / "ORVI" / "logs" / "night.log").string());
    RecordingView view;
    scheduler::Duskwatch duskwatch(view);
    duskwatch.State().stationFolder = (folder.Path() / "ORVI").string() + "/";
    // No OrviGUI.ini: the night run stops at its first step and ends the program.
    try {
        duskwatch.FormKeyDown(83, true);
        FAIL() << "the night run did not end the program";
    } catch (const Halted& halted) {
        EXPECT_EQ(halted.code, scheduler::kExitNightFailed);
    }
    EXPECT_TRUE(duskwatch.NightStarted());
    duskwatch.FormKeyDown(83, true);  // returns: nothing starts
    duskwatch.TimerProc2();           // nor does the timer
    std::string log = ReadBytes((folder.Path() / "ORVI" / "logs" / "night.log").string());
    EXPECT_EQ(CountOf(log, "------------Procedure TimerProc2------------"), 1) << log;
    EXPECT_TRUE(Has(log, "Alt+S ignored: the night run has started")) << log;
    EXPECT_TRUE(Has(log, "TimerProc2 : the night run has started already")) << log;
    station::SetLogFileName("");
}

namespace {

// A stop signal at one moment of the night: what is running then, and what must follow.
struct StopCase {
    const char* name;
    long double startAfterSunset;  // seconds (negative: before sunset)
    const char* extraIni;
    const char* standIn;           // the stand-in that is running when the signal comes
    const char* running;           // "power on": the cameras were powered on, else the stand-in started
    int signal;
    std::vector<std::string> inOrder;  // log lines after the signal
    const char* power;             // power.txt at the end
    const char* captureStats = "";  // the session's CaptureStats.log
};

void PrintTo(const StopCase& c, std::ostream* out) { *out << c.name; }

}  // namespace

// The names of a folder's files.
std::vector<std::string> NightStopFiles(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

class NightStopSignal : public testing::TestWithParam<StopCase> {};

// SIGTERM and SIGINT close Duskwatch through the form's close: a running child is ended in order
// first, then the cameras are powered off, the log's last lines are written, and the exit code
// is 128 + the signal. Nothing after the signal's moment runs.
TEST_P(NightStopSignal, ClosesThroughTheFormsClose) {
    const StopCase& c = GetParam();
    DuskwatchStation station(std::string("stop_") + c.name);
    station.PowerScripts();
    Session(station, "2024_12_08_22_00_00", {"000101"});
    WriteBytes(station.Path("CapturedFiles/2024_12_08_22_00_00/CaptureStats.log"), c.captureStats);
    // The session's detection file, which nothing that a stop interrupts may lose.
    const std::string detections = station.Path("ArchivedFiles/2024_12_08_22_00_00/FTPdetectinfo_000101_2024_12_08_22_00_00.txt");
    WriteBytes(detections, "Meteor Count = 000000\r\n");
    station.Ini(std::string("CaptureProgram=grab2255.exe\r\ncameralist=000101\r\nSunAngle=-12\r\nPowerCamera=true\r\n"
                            "Confirmation=false\r\nftpupload=false\r\n") + c.extraIni + kMailBase);
    // A night of 100 minutes, and post-processing programs as long.
    for (const char* program : {"grab2255", "binaudit", "platerefit", "spotterbatch"}) station.StandIn(program, "0 6000000");
    if (std::string(c.standIn) == "spotterbatch") station.StandIn("binaudit");
    station.Script("wait 86400000\n");
    DuskwatchRun run = station.RunWhile(AfterSunset(c.startAfterSunset), 10.0, std::nullopt, 300.0, [&](os::Process& p) {
        const bool power = std::string(c.running) == "power on";
        ASSERT_TRUE(test_support::WaitUntil([&] {
            return power ? Has(ReadBytes(station.Path("power.txt")), "on\n")
                         : Has(station.Recorded(), std::string("start\t") + c.standIn + "\t");
        }, 120));
        kill(p.Id(), c.signal);
    });
    EXPECT_EQ(run.exitCode, 128 + c.signal) << run.log;
    EXPECT_TRUE(test_support::InOrder(run.log, c.inOrder)) << run.log;
    EXPECT_EQ(CountOf(run.log, "-----------Procedure FormClose-------------"), 1) << run.log;
    EXPECT_EQ(ReadBytes(station.Path("power.txt")), c.power);
    // The child was ended, not waited for to its end; nothing of the night followed.
    EXPECT_FALSE(Has(station.Recorded(), std::string("end\t") + c.standIn));
    EXPECT_FALSE(Has(run.log, "------------Procedure Calibrate------------") && std::string(c.standIn) != "binaudit" &&
                 std::string(c.standIn) != "spotterbatch")
        << run.log;
    EXPECT_FALSE(fs::exists(station.Path("SubmissionFiles"))) << run.log;
    EXPECT_EQ(ReadBytes(detections), "Meteor Count = 000000\r\n");
    EXPECT_EQ(NightStopFiles(station.Path("ArchivedFiles/2024_12_08_22_00_00")),
              std::vector<std::string>{fs::path(detections).filename().string()});
}

INSTANTIATE_TEST_SUITE_P(
    Moments, NightStopSignal,
    testing::Values(
        StopCase{"CountdownCamerasOn", -420, "", "", "power on", SIGTERM,
                 {"Stop signal SIGTERM received : the scheduler closes before the night has ended",
                  "-----------Procedure FormClose-------------", "Power Camera OFF", "camera_off.bat exitcode : 3"},
                 "on\noff\n"},
        StopCase{"Capture", 60, "", "grab2255", "", SIGTERM,
                 {"Capturing terminated : Error 143", "Stop signal SIGTERM received : the scheduler closes",
                  "-----------Procedure FormClose-------------", "Power Camera OFF", "camera_off.bat exitcode : 3"},
                 "on\noff\n"},
        StopCase{"PostProcessingChild", 60, "TestSession=2024_12_08_22_00_00\r\n", "binaudit", "", SIGINT,
                 {"camera_off.bat exitcode : 3", "-----Detecting bad files------",
                  "Stop signal SIGINT received : the scheduler closes", "-----------Procedure FormClose-------------"},
                 "on\noff\n"},
        // The batch detector runs again on a session the capture left undetected: the night's
        // detection file, kept aside meanwhile, is back under its name.
        StopCase{"DetectingAgain", 60, "TestSession=2024_12_08_22_00_00\r\n", "spotterbatch", "", SIGTERM,
                 {"Undetected FF files = 5 : spotterbatch detects ", "Stop signal SIGTERM received : the scheduler closes",
                  "-----------Procedure FormClose-------------"},
                 "on\noff\n", " Undetected FF files = 5\r\n"}),
    [](const testing::TestParamInfo<StopCase>& info) { return std::string(info.param.name); });

// A stop signal while the post-processing ends a program that a killed scheduler left running
// past its time, and that takes no SIGTERM: the scheduler closes at once, not at the end of the
// grace time it gives the program, and nothing of the post-processing follows. The program is
// killed on the way out rather than left to run on.
TEST(NightStop, WhileAProgramLeftByAKilledSchedulerIsEndedClosesAtOnce) {
    DuskwatchStation station("stop_left_program");
    Session(station, "2024_12_08_22_00_00", {"000101"});
    station.Ini(std::string("CaptureProgram=grab2255.exe\r\ncameralist=000101\r\nSunAngle=-12\r\n"
                            "Confirmation=false\r\nftpupload=false\r\nTestSession=2024_12_08_22_00_00\r\n"
                            "ChildTimeLimitHours=0.02\r\n") +
                kMailBase);
    station.Script("wait 86400000\n");
    // The spotterbatch a killed scheduler left in the station folder; it notes the SIGTERM it
    // is sent and runs on.
    const std::string termSeen = station.Temp().string() + "/left_program_took_sigterm";
    const std::string left = station.Temp().string() + "/left/spotterbatch";
    fs::create_directories(fs::path(left).parent_path());
    WriteBytes(left, "#!/bin/sh\ntrap 'touch \"" + termSeen + "\"' TERM\nwhile :; do sleep 0.05; done\n");
    fs::permissions(left, fs::perms::owner_all);
    test_support::Child orphan;
    test_support::ChildOptions options;
    options.workingFolder = station.Path("");
    options.env[station::kLauncherVariable] = "999999999:1";  // a pid no process has
    options.limitSeconds = 600.0;
    ASSERT_TRUE(orphan.Start({left}, options)) << orphan.OutputSoFar();

    const double speed = 6.0;
    std::chrono::steady_clock::time_point stopped;
    DuskwatchRun run = station.RunWhile(AfterSunset(60), speed, std::nullopt, 300.0, [&](os::Process& p) {
        // Past its 72 seconds of the clock, the program is sent SIGTERM and given its grace.
        ASSERT_TRUE(test_support::WaitUntil([&] { return fs::exists(termSeen); }, 120)) << station.LogsSoFar();
        kill(p.Id(), SIGTERM);
        stopped = std::chrono::steady_clock::now();
    });
    const double closeSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - stopped).count();
    EXPECT_EQ(run.exitCode, 128 + SIGTERM) << run.log;
    const double graceSeconds = scheduler::kLeftProgramGraceMs / 1000.0 / speed;
    EXPECT_LT(closeSeconds, graceSeconds / 2) << run.log;
    EXPECT_TRUE(test_support::InOrder(run.log, {"(spotterbatch) : the post-processing waits for them",
                                                "Left by an earlier scheduler, spotterbatch (process " +
                                                    std::to_string(orphan.Id()) + ") was ended",
                                                "Stop signal SIGTERM received : the scheduler closes",
                                                "-----------Procedure FormClose-------------"}))
        << run.log;
    EXPECT_FALSE(Has(run.log, "ExecuteFile : binaudit")) << run.log;
    EXPECT_FALSE(Has(station.Mails(), "Programs left running")) << station.Mails();
    std::optional<test_support::ChildResult> ended = orphan.Wait(test_support::kPatientSeconds);
    ASSERT_TRUE(ended.has_value());
    EXPECT_EQ(ended->signal, SIGKILL);
}
