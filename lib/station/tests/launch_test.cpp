/*
 * Tests of LaunchStep, LaunchAndWait and FindProgram on real child processes. A recorder program
 * from the build's bin folder is copied under the wanted program names into a temporary station
 * folder; every child it starts appends tab-separated records (start, arg, end) to the file named
 * by ORVI_RECORDER_LOG, which each test reads back with Records. Per-program variables
 * ORVI_RECORDER_<name> set what a child does, such as its exit code and how long it runs.
 * PausingHost stands in for the window, recording status texts, pump calls and edited files.
 * Environment changes are undone in each test, since they stay for the rest of the process.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "lib/station/launch.h"
#include "lib/station/log.h"
#include "shared_test_support.h"
#include "tests/support/wait.h"

namespace fs = std::filesystem;
using station::testing::ReadAll;
using station::testing::TempFolder;
using station::testing::WriteAll;

namespace {

// A window that only pauses: what the launch step asks of the host, without a display.
class PausingHost : public station::LaunchHost {
public:
    // Keeps only the last status text, which the tests compare.
    void ShowStatus(const std::string& text) override { status = text; }
    // Counts the pumps and sleeps 10 ms, so the launch step's wait loop does not spin and its
    // count shows how long it waited.
    void PumpAndPause() override {
        ++pumps;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // Records the path instead of opening an editor.
    void EditTextFile(const std::string& path) override { edited = path; }
    std::string status, edited;
    int pumps = 0;
};

// One child as the recorder saw it: its name, working folder, input script ("-" when none was
// passed), arguments, and whether its end record was written.
struct ChildRun {
    std::string name, folder, script;
    std::vector<std::string> arguments;
    bool ended = false;
};

// The recorder's records, in order.
std::vector<ChildRun> Records(const fs::path& log) {
    // Splits each line at tabs: a "start" line begins a run from fields 1 to 3, "arg" lines add
    // field 2 to the last run, and "end" marks it ended; lines before any start are skipped.
    std::vector<ChildRun> runs;
    std::istringstream lines(ReadAll(log));
    std::string line;
    while (std::getline(lines, line)) {
        std::vector<std::string> f;
        size_t start = 0;
        for (size_t tab; (tab = line.find('\t', start)) != std::string::npos; start = tab + 1) {
            f.push_back(line.substr(start, tab - start));
        }
        f.push_back(line.substr(start));
        if (f[0] == "start") runs.push_back({f[1], f[2], f[3], {}, false});
        if (f[0] == "arg" && !runs.empty()) runs.back().arguments.push_back(f[2]);
        if (f[0] == "end" && !runs.empty()) runs.back().ended = true;
    }
    return runs;
}

class LaunchStepTest : public ::testing::Test {
protected:
    // Each test gets its own station folder with a logs folder, the log pointed there, and the
    // record file named for every recorder child, overwriting any earlier value.
    LaunchStepTest() : folder_("launch") {
        station_ = folder_.Path() / "ORVI";
        fs::create_directories(station_ / "logs");
        station::SetLogFileName((station_ / "logs" / "OrviGUI_test.log").string());
        records_ = folder_.Path() / "records.txt";
        setenv("ORVI_RECORDER_LOG", records_.c_str(), 1);
    }
    // Clears the variable and the log name so later tests neither record into nor log into this
    // removed folder.
    ~LaunchStepTest() override {
        unsetenv("ORVI_RECORDER_LOG");
        station::SetLogFileName("");
    }
    // Copies the recorder under the given name, without ".exe"; overwriting lets a test place the
    // same name twice.
    void Program(const std::string& name, const fs::path& where) const {
        fs::create_directories(where);
        fs::copy_file(std::string(ORVI_BIN_DIR) + "/recorder", where / name, fs::copy_options::overwrite_existing);
    }
    std::string Log() const { return ReadAll(station_ / "logs" / "OrviGUI_test.log"); }

    TempFolder folder_;
    fs::path station_, records_;
    PausingHost host_;
};

TEST_F(LaunchStepTest, ArgumentVectorWorkingFolderAndLogLines) {
    Program("spotterbatch", station_);
    std::string session = station_.string() + "/CapturedFiles/2019_04_22 with blank";
    station::LaunchArguments arguments;
    // Words splits "1 8 " into two arguments and drops the trailing blank; Whole passes the
    // session path, blank included, as one argument.
    arguments.Words("1 8 ").Whole(session);
    station::LaunchResult result =
        station::LaunchStep("spotterbatch.exe", arguments, station_.string(), "spotterbatch.exe", host_);
    EXPECT_TRUE(result.started);
    EXPECT_EQ(result.exitCode, 0);
    std::vector<ChildRun> runs = Records(records_);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].name, "spotterbatch");
    EXPECT_EQ(runs[0].folder, station_.string());
    // The path with a blank arrives as one argument, not split by any shell.
    EXPECT_EQ(runs[0].arguments, (std::vector<std::string>{"1", "8", session}));
    std::string log = Log();
    EXPECT_NE(log.find(": ExecuteFile : spotterbatch.exe\r\n"), std::string::npos) << log;
    // The log joins the arguments with single blanks.
    EXPECT_NE(log.find(": ParamString : 1 8 " + session + "\r\n"), std::string::npos) << log;
    EXPECT_NE(log.find(": StartInString : " + station_.string() + "\r\n"), std::string::npos) << log;
    EXPECT_NE(log.find(": Start spotterbatch.exe\r\n"), std::string::npos) << log;
    EXPECT_EQ(host_.status, "Running spotterbatch.exe");
}

// One row: the behaviour given to the recorder and the exit code expected back.
struct CodeCase {
    const char* behaviour;
    int code;
};

void PrintTo(const CodeCase& c, std::ostream* out) { *out << c.behaviour; }

class LaunchExitCodes : public LaunchStepTest, public ::testing::WithParamInterface<CodeCase> {};

// The child's code passes through unchanged; a child killed by signal 9 gives 128 + 9 = 137, and
// "3 300" ends with 3 after a pause.
TEST_P(LaunchExitCodes, AreTheChildsCodes) {
    Program("platefit", station_);
    setenv("ORVI_RECORDER_platefit", GetParam().behaviour, 1);
    station::LaunchArguments arguments;
    arguments.Words("1001 ").Whole(station_.string() + "/Cal");
    station::LaunchResult result = station::LaunchStep("platefit.exe", arguments, station_.string(), "platefit.exe", host_);
    unsetenv("ORVI_RECORDER_platefit");
    EXPECT_TRUE(result.started);
    EXPECT_EQ(result.exitCode, GetParam().code);
}

INSTANTIATE_TEST_SUITE_P(Table, LaunchExitCodes,
                         ::testing::Values(CodeCase{"0", 0}, CodeCase{"1", 1}, CodeCase{"62", 62}, CodeCase{"255", 255},
                                           CodeCase{"kill", 128 + 9}, CodeCase{"3 300", 3}));

// The child runs about 400 ms and each pump sleeps 10 ms, so at least 5 pumps show the wait kept
// calling the host; the end record shows the child had finished before LaunchStep returned.
TEST_F(LaunchStepTest, WaitPumpsTheWindowUntilTheChildEnds) {
    Program("ffsheet", station_);
    setenv("ORVI_RECORDER_ffsheet", "0 400", 1);
    station::LaunchResult result =
        station::LaunchStep("ffsheet.exe", station::LaunchArguments(), station_.string(), "ffsheet.exe", host_);
    unsetenv("ORVI_RECORDER_ffsheet");
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_GE(host_.pumps, 5);
    ASSERT_EQ(Records(records_).size(), 1u);
    EXPECT_TRUE(Records(records_)[0].ended);
}

// A name that is not found, or one with any folder part (absolute, relative or with a backslash),
// is refused: not started, code 99, and the same error text in status and log; no record shows
// nothing ran.
TEST_F(LaunchStepTest, MissingProgramOrAPathIsAFailedStart) {
    for (const char* program : {"nosuchvalidator.exe", "/usr/bin/true", "../bin/recorder", "sub\\platefit.exe"}) {
        station::LaunchResult result =
            station::LaunchStep(program, station::LaunchArguments(), station_.string(), program, host_);
        EXPECT_FALSE(result.started) << program;
        EXPECT_EQ(result.exitCode, 99) << program;
        EXPECT_EQ(host_.status, std::string("Error starting ") + program + "!");
        EXPECT_NE(Log().find(std::string(": Error starting ") + program + "!\r\n"), std::string::npos) << program;
    }
    EXPECT_TRUE(Records(records_).empty());
}

TEST_F(LaunchStepTest, LookupOrderStationThenBesideTheProgramThenPath) {
    fs::path onPath = folder_.Path() / "path";
    // A program that no build puts beside the tests.
    Program("elsewhere_viewer", onPath);
    // A recorder on PATH too, so the next check shows that the copy beside the test program is
    // found before it.
    Program("recorder", onPath);
    std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
    setenv("PATH", (onPath.string() + ":" + oldPath).c_str(), 1);
    std::string found;
    // On PATH only.
    EXPECT_EQ(station::FindProgram("elsewhere_viewer.exe", station_.string()), (onPath / "elsewhere_viewer").string());
    // Beside the running program (the tests' bin folder) before PATH.
    EXPECT_EQ(station::FindProgram("recorder", station_.string()), std::string(ORVI_BIN_DIR) + "/recorder");
    // The station folder first.
    Program("recorder", station_);
    // ".exe" is dropped when looking up, as the station folder's copy has no extension.
    EXPECT_EQ(station::FindProgram("recorder.exe", station_.string()), (station_ / "recorder").string());
    setenv("PATH", oldPath.c_str(), 1);
    std::string why;
    // PATH is already restored; a name with "./" is refused and the reason is given.
    EXPECT_FALSE(station::FindProgram("./recorder", station_.string(), &why));
    EXPECT_NE(why.find("without a folder"), std::string::npos);
}

// The general ORVI_INPUT_SCRIPT is not passed on; only the variable named for platefit reaches
// platefit, and platetweak gets none ("-").
TEST_F(LaunchStepTest, InputScriptIsNotPassedOnUnlessNamedForTheProgram) {
    Program("platetweak", station_);
    Program("platefit", station_);
    setenv("ORVI_INPUT_SCRIPT", "/tmp/controller.script", 1);
    setenv("ORVI_INPUT_SCRIPT_platefit", "/tmp/platefit.script", 1);
    station::LaunchStep("platetweak.exe", station::LaunchArguments(), station_.string(), "platetweak.exe", host_);
    station::LaunchStep("platefit.exe", station::LaunchArguments(), station_.string(), "platefit.exe", host_);
    unsetenv("ORVI_INPUT_SCRIPT");
    unsetenv("ORVI_INPUT_SCRIPT_platefit");
    std::vector<ChildRun> runs = Records(records_);
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0].script, "-");
    EXPECT_EQ(runs[1].script, "/tmp/platefit.script");
}

// A ".bat" file runs as a shell script here: its output reaches the log and its exit code 4 is
// returned.
TEST_F(LaunchStepTest, ChildOutputGoesToTheLog) {
    WriteAll(station_ / "camera_on.bat", "echo camera power on\nexit 4\n");
    station::LaunchResult result =
        station::LaunchStep("camera_on.bat", station::LaunchArguments(), station_.string(), "camera_on.bat", host_);
    EXPECT_TRUE(result.started);
    EXPECT_EQ(result.exitCode, 4);
    EXPECT_NE(Log().find("camera power on\n"), std::string::npos) << Log();
}

// A text file goes to the host's editor with code 0, and the log names the step's display name; a
// missing text file gives 99.
TEST_F(LaunchStepTest, TextFileOpensInTheNotesEditor) {
    std::string notes = (station_ / "ConfirmedFiles" / "S" / "User_Notables_001001_S.txt").string();
    WriteAll(notes, "");
    station::LaunchResult result =
        station::LaunchStep(notes, station::LaunchArguments(), station_.string(), "User_Notables", host_);
    EXPECT_TRUE(result.started);
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(host_.edited, notes);
    EXPECT_NE(Log().find(": Start User_Notables\r\n"), std::string::npos);
    station::LaunchResult missing = station::LaunchStep(station_.string() + "/none.txt", station::LaunchArguments(),
                                                                      station_.string(), "User_Notables", host_);
    EXPECT_EQ(missing.exitCode, 99);
}

}  // namespace

namespace {

// A picture is handed to an opener named xdg-open found on PATH; LaunchStep returns at once with
// code 0, and the test polls up to 60 s for the opener's start record.
TEST_F(LaunchStepTest, APictureOpensWithTheDesktopWithoutWaiting) {
    fs::path desktop = folder_.Path() / "desktop";
    Program("xdg-open", desktop);
    std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
    setenv("PATH", (desktop.string() + ":" + oldPath).c_str(), 1);
    // The variable's name uses "_" where the program's name has "-".
    setenv("ORVI_RECORDER_xdg_open", "0 20000", 1);  // the viewer stays open a long while
    std::string sheet = (station_ / "CapturedFiles" / "S" / "FF_001001_sheet.bmp").string();
    WriteAll(sheet, "BM");
    station::LaunchResult result =
        station::LaunchStep(sheet, station::LaunchArguments(), station_.string(), "Thumbnails", host_);
    setenv("PATH", oldPath.c_str(), 1);
    unsetenv("ORVI_RECORDER_xdg_open");
    EXPECT_TRUE(result.started);
    EXPECT_EQ(result.exitCode, 0);
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (Records(records_).empty() && std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    std::vector<ChildRun> runs = Records(records_);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].name, "xdg-open");
    EXPECT_EQ(runs[0].arguments, std::vector<std::string>{sheet});
    // The opener is to run 20 s, so a missing end record shows LaunchStep returned without waiting
    // for it.
    EXPECT_FALSE(runs[0].ended) << "the launch step does not wait for the picture's viewer";
}

}  // namespace

namespace {

// A program that the launch step starts, and the desktop's opener, never see the station's
// passwords, whatever the window program's own environment holds.
TEST_F(LaunchStepTest, NoChildSeesThePasswordsOfTheEnvironment) {
    const fs::path desktop = folder_.Path() / "desktop";
    fs::create_directories(desktop);
    const fs::path viewerEnv = folder_.Path() / "viewer_env.txt";
    // The opener writes its environment to a ".part" file and renames it, so the waiting test
    // never reads half a dump.
    WriteAll(desktop / "xdg-open",
             "#!/bin/sh\nenv > " + viewerEnv.string() + ".part && mv " + viewerEnv.string() + ".part " +
                 viewerEnv.string() + "\n");
    // Makes the script executable for its owner.
    fs::permissions(desktop / "xdg-open", fs::perms::owner_all);
    // Dumps the program's environment into its working folder, the station folder.
    WriteAll(station_ / "viewer.bat", "env > program_env.txt\n");
    const std::string sheet = (station_ / "sheet.bmp").string();
    WriteAll(sheet, "BM");
    const std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
    setenv("PATH", (desktop.string() + ":" + oldPath).c_str(), 1);
    setenv("ORVI_FTP_PASSWORD", "ftp-Env-Pass-4711", 1);
    setenv("ORVI_SMTP_PASSWORD", "smtp-Env-Pass-0815", 1);
    const station::LaunchResult program =
        station::LaunchStep("viewer.bat", station::LaunchArguments(), station_.string(), "viewer.bat", host_);
    const station::LaunchResult picture =
        station::LaunchStep(sheet, station::LaunchArguments(), station_.string(), "Thumbnails", host_);
    unsetenv("ORVI_FTP_PASSWORD");
    unsetenv("ORVI_SMTP_PASSWORD");
    setenv("PATH", oldPath.c_str(), 1);
    ASSERT_EQ(program.exitCode, 0);
    ASSERT_TRUE(picture.started);
    // The opener runs unwaited, so its dump may appear later.
    ASSERT_TRUE(test_support::WaitUntil([&] { return fs::exists(viewerEnv); }));
    for (const fs::path& dump : {station_ / "program_env.txt", viewerEnv}) {
        const std::string env = ReadAll(dump);
        // PATH shows that the rest of the environment was passed on; only the two password
        // variables and their values must be absent.
        EXPECT_NE(env.find("PATH="), std::string::npos) << dump;
        EXPECT_EQ(env.find("ORVI_FTP_PASSWORD"), std::string::npos) << dump;
        EXPECT_EQ(env.find("ORVI_SMTP_PASSWORD"), std::string::npos) << dump;
        EXPECT_EQ(env.find("Env-Pass"), std::string::npos) << dump;
    }
}

}  // namespace

// The scheduler's wait with limits: a child past its time limit, or running when a stop is
// asked for, is ended (SIGTERM, then SIGKILL after the grace time); one that ends in time is
// waited for as without limits.
struct LimitCase {
    // The case's name, used as the test's name.
    const char* name;
    const char* program;    // the recorder, or a script that ignores SIGTERM
    const char* behaviour;  // the recorder's
    // Time limit in ms; -1 in the stop case, where the stop, not a limit, ends the child.
    double limitMs;
    bool stop;
    // Expected exit code, then the expected timed-out and stopped flags.
    int code;
    bool timedOut, stopped;
};

void PrintTo(const LimitCase& c, std::ostream* out) { *out << c.name; }

class LaunchAndWaitLimits : public LaunchStepTest, public ::testing::WithParamInterface<LimitCase> {};

TEST_P(LaunchAndWaitLimits, EndTheChildInOrder) {
    const LimitCase& c = GetParam();
    Program("platerefit", station_);
    // Ignores SIGTERM; exec keeps that ignored state in sleep, so only SIGKILL can end it.
    WriteAll(station_ / "stubborn.bat", "trap '' TERM\nexec sleep 600\n");
    setenv("ORVI_RECORDER_platerefit", c.behaviour, 1);
    station::ChildLimits limits;
    limits.limitMs = c.limitMs;
    // The stop is asked for from the first check on.
    if (c.stop) limits.stopRequested = [] { return true; };
    limits.graceMs = 300;
    const auto begun = std::chrono::steady_clock::now();
    station::LaunchResult result =
        station::LaunchAndWait(c.program, station::LaunchArguments(), station_.string(), limits);
    unsetenv("ORVI_RECORDER_platerefit");
    EXPECT_TRUE(result.started);
    EXPECT_EQ(result.exitCode, c.code);
    EXPECT_EQ(result.timedOut, c.timedOut);
    EXPECT_EQ(result.stopped, c.stopped);
    // The whole wait must end within 120 s, well below the 600 s the long cases ask their children
    // to run.
    EXPECT_LT(std::chrono::steady_clock::now() - begun, std::chrono::seconds(120));
}

// Within its limit the child's code 4 comes back with no flag set; past the 200 ms limit or on a
// stop, SIGTERM gives 128 + 15 = 143; a child ignoring SIGTERM is killed after the 300 ms grace,
// giving 137.
INSTANTIATE_TEST_SUITE_P(
    Table, LaunchAndWaitLimits,
    ::testing::Values(LimitCase{"EndsInTime", "platerefit", "4 50", 60000, false, 4, false, false},
                      LimitCase{"PastItsLimit", "platerefit", "0 600000", 200, false, 128 + 15, true, false},
                      LimitCase{"StopAsked", "platerefit", "0 600000", -1, true, 128 + 15, false, true},
                      LimitCase{"IgnoresSIGTERM", "stubborn.bat", "0", 200, false, 128 + 9, true, false}),
    [](const ::testing::TestParamInfo<LimitCase>& info) { return std::string(info.param.name); });
