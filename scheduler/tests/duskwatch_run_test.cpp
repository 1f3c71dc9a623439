// Duskwatch as a process on temporary station folders: the station camera, the Critical
// Errors, the timers' times on a sped-up clock, old logs and the disk checks.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>

#include "base/process.h"
#include "scheduler/duskwatch.h"
#include "scheduler/exit_codes.h"
#include "scheduler/tests/duskwatch_station.h"

namespace fs = std::filesystem;
using scheduler_test::DuskwatchRun;
using scheduler_test::DuskwatchStation;

namespace {

// 2024-12-10 12:00 local at the station: a winter day, standard time.
long double Noon() {
    // TZ is set in the test process itself so that UnixFromLocal reads 12:00 on 2024-12-10 in the
    // tests' zone kZone and not in the machine's; the Duskwatch child gets its own TZ through
    // Start's environment.
    setenv("TZ", scheduler_test::kZone, 1);
    tzset();
    return scheduler::UnixFromLocal(2024, 12, 10, 12, 0, 0);
}

// Plain substring search; an empty part is always found, so every expectation built on it needs a
// non-empty part.
bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// One row of the camera table: the OrviGUI.ini lines, the optional DonglesConfig.txt text and the
// OrviNumber label the saved dump must hold after the start-up.
struct CameraCase {
    const char* name;
    std::string ini;
    std::string dongles;  // empty: no DonglesConfig.txt
    const char* label;    // the Orvinumber label after the start-up
};

// gtest prints a parameter with this overload in failure messages, so a failing row shows its name
// and not a byte dump of the struct.
void PrintTo(const CameraCase& c, std::ostream* out) { *out << c.name; }

// The lines a DonglesConfig.txt holds before its device lines, CRLF-ended like the other station
// files; every dongles case below starts from it.
const char kDongleHead[] = "Frame rate = 25\r\nRows = 480\r\nCols = 640\r\nFrames = 256\r\nType = 0\r\n"
                           "Format = 0\r\nSwap = 0\r\nFlip = 0\r\n";

// DeviceLine("1st", "000104") gives "Device index, camera, brightness, contrast of the 1st PC
// assigned device = 0, 000104, 50, 50" plus CRLF; the second field is the camera, and "-99" marks
// an unused slot.
std::string DeviceLine(const char* ordinal, const char* camera) {
    return std::string("Device index, camera, brightness, contrast of the ") + ordinal +
           " PC assigned device = 0, " + camera + ", 50, 50\r\n";
}

}  // namespace

class DuskwatchStationCamera : public testing::TestWithParam<CameraCase> {};

// SunAngle is appended to every row because the start-up ends in a Critical Error without it, and
// the sites file covers 000101, 000102 and 000201 so that whichever camera is chosen has a site
// line.
TEST_P(DuskwatchStationCamera, IsSettledAsTheConfigurationSays) {
    const CameraCase& c = GetParam();
    DuskwatchStation station(std::string("camera_") + c.name);
    station.Ini(c.ini + "SunAngle=-12\r\n");
    // With an empty dongles text no DonglesConfig.txt is written, since the station's constructor
    // never writes one; those rows must take the camera from the ini.
    if (!c.dongles.empty()) station.Dongles(c.dongles);
    station.Sites("000101 45 75.5\r\n000102 45 75.5\r\n000201 45 75.5\r\n");
    station.Script("save labels\nclose\n");
    // The script saves the labels and closes before any timer fires, so the run ends with
    // kExitClosedEarly at real clock speed.
    DuskwatchRun run = station.Run(Noon(), 1.0);
    EXPECT_EQ(run.exitCode, scheduler::kExitClosedEarly) << run.log;
    EXPECT_TRUE(Has(run.dump, std::string("Orvinumber\t1\t1\t") + c.label + "\r\n")) << run.dump;
}

// Rows: 1st_Camera_number overrides the list (201); a one-camera list gives its camera; from the
// dongles the smallest camera wins, 104 against 102 giving 102, with -99 slots skipped; the label
// shows the number without its leading zeros.
INSTANTIATE_TEST_SUITE_P(
    Table, DuskwatchStationCamera,
    testing::Values(
        CameraCase{"later_first_camera_wins", "cameralist=000101 000102\r\n1st_Camera_number=000201\r\n", "",
                   "OrviNumber : 201"},
        CameraCase{"single_camera_list", "cameralist=000101\r\n", "", "OrviNumber : 101"},
        CameraCase{"smallest_from_dongles", "",
                   std::string(kDongleHead) + DeviceLine("1st", "000104") + DeviceLine("2nd", "000102") +
                       DeviceLine("3rd", "-99") + DeviceLine("4th", "-99") + DeviceLine("5th", "-99") +
                       DeviceLine("6th", "-99") + DeviceLine("7th", "-99") + DeviceLine("8th", "-99"),
                   "OrviNumber : 102"},
        // Missing device lines are unused slots, not errors.
        CameraCase{"two_device_lines_only", "",
                   std::string(kDongleHead) + DeviceLine("1st", "000102") + DeviceLine("2nd", "000101"),
                   "OrviNumber : 101"}),
    [](const testing::TestParamInfo<CameraCase>& info) { return std::string(info.param.name); });

namespace {

// One Critical Error row: how the station is spoiled, the text expected in the error box, the
// CloseForm log line and whether the camera power was switched off on the way out.
struct CriticalCase {
    const char* name;
    // Called after PowerScripts on a station built with its default files; it rewrites or removes
    // the one file the row is about.
    std::function<void(const DuskwatchStation&)> damage;
    const char* box;       // in the logged message box
    const char* closeLine; // the "CloseForm" log line
    bool powered;          // PowerCamera=true was read before the error
};

void PrintTo(const CriticalCase& c, std::ostream* out) { *out << c.name; }

// A minimal ini that starts cleanly with the single camera 000101; rows append to it or replace
// it.
const char kIni[] = "CaptureProgram=grab2255.exe\r\ncameralist=000101\r\nSunAngle=-12\r\n";

}  // namespace

class DuskwatchCriticalError : public testing::TestWithParam<CriticalCase> {};

TEST_P(DuskwatchCriticalError, EndsWithItsBoxLogLineAndCode) {
    const CriticalCase& c = GetParam();
    DuskwatchStation station(std::string("critical_") + c.name);
    // The power scripts are written first so that camera_off.bat exists; it appends "off" to
    // power.txt and exits 3, and both traces show whether it ran.
    station.PowerScripts();
    c.damage(station);
    // "answer Cancel" replies to the error box.
    station.Script("answer Cancel\n");  // whatever is pressed, the program ends
    DuskwatchRun run = station.Run(Noon(), 1.0);
    EXPECT_EQ(run.exitCode, scheduler::kExitCriticalError) << run.log;
    // The box text is looked for only after the box's own log line, so the same words logged
    // earlier do not satisfy the check.
    size_t box = run.log.find("Message box (Error) : ");
    ASSERT_NE(box, std::string::npos) << run.log;
    EXPECT_NE(run.log.find(c.box, box), std::string::npos) << run.log;
    EXPECT_TRUE(Has(run.log, "Critical Error")) << run.log;
    EXPECT_TRUE(Has(run.log, c.closeLine)) << run.log;
    // A Critical Error stops the start-up before the intervals are planned, so no Delay line and
    // no timer procedure may appear.
    EXPECT_FALSE(Has(run.log, "Delay : ")) << "timers were planned";
    EXPECT_FALSE(Has(run.log, "Procedure TimerProc")) << "a timer ran";
    EXPECT_TRUE(Has(run.log, "-----------Procedure FormClose-------------"));
    // Only rows that read PowerCamera=true before failing switch the camera off; for the others
    // neither the exit-code line nor power.txt may exist.
    EXPECT_EQ(Has(run.log, "camera_off.bat exitcode : 3"), c.powered) << run.log;
    EXPECT_EQ(fs::exists(station.Path("power.txt")), c.powered);
    // Whoever started it reads why on standard error too.
    const std::string said = scheduler_test::ReadBytes((station.Temp() / "stderr.txt").string());
    // The standard-error file is the one Start points the child at, under the temporary folder and
    // outside the station folder.
    EXPECT_TRUE(Has(said, c.box)) << said;
    EXPECT_TRUE(Has(said, "Critical Error")) << said;
}

// Started in a folder that is no station (a cron line in the wrong folder): there is no log to
// say why, so standard error does, and the folder is left as it was.
TEST(DuskwatchOutsideAStation, SaysWhyOnStandardErrorAndLeavesNothingBehind) {
    // An empty folder with no ORVI layout, run directly rather than through DuskwatchStation,
    // whose constructor would create logs/, Cal/ and an ini.
    const scheduler_test::TempFolder temp("outside_station");
    const fs::path folder = temp.Path() / "empty";
    fs::create_directories(folder);
    os::ProcessOptions options;
    options.workingFolder = folder.string();
    options.stderrPath = (temp.Path() / "stderr.txt").string();
    // No clock offset, speed or script is given: the run ends at the first file check, before any
    // time is read.
    options.environment = {{"QT_QPA_PLATFORM", std::string("offscreen")}, {"ORVI_FATAL_PAUSE_SCALE", std::string("0")}};
    EXPECT_EQ(os::RunAndWait(std::string(ORVI_BIN_DIR) + "/Duskwatch", {}, options), scheduler::kExitCriticalError);
    const std::string said = scheduler_test::ReadBytes(options.stderrPath);
    // Both messages name the full path of the folder started in, so the path is built from the
    // same folder variable.
    EXPECT_TRUE(Has(said, "Duskwatch: " + folder.string() + "/OrviGUI.ini not found: Critical Error")) << said;
    EXPECT_TRUE(Has(said, "no log written: " + folder.string() + "/logs does not exist")) << said;
    // The folder must stay empty, so Duskwatch created neither logs/ nor any file; the streamed
    // path is built only when the check fails, when there is at least one entry to dereference.
    EXPECT_TRUE(fs::is_empty(folder)) << fs::directory_iterator(folder)->path();
}

// powered is true in exactly the rows whose damage writes PowerCamera=true into the ini; the
// constructor's default ini does not set it, and the missing-ini row has no ini to read it from.
INSTANTIATE_TEST_SUITE_P(
    Table, DuskwatchCriticalError,
    testing::Values(
        CriticalCase{"no_orvigui_ini", [](const DuskwatchStation& s) { fs::remove(s.Path("OrviGUI.ini")); },
                     "/ORVI/OrviGUI.ini not found", "CloseForm called !!!!OrviGUI.ini not found!!!!", false},
        CriticalCase{"no_dongles_and_no_camera",
                     [](const DuskwatchStation& s) { s.Ini("SunAngle=-12\r\nPowerCamera=true\r\n"); },
                     "/ORVI/DonglesConfig.txt not found", "CloseForm Called !!!!DonglesConfig.txt not found!!!!",
                     true},
        CriticalCase{"every_device_unused",
                     [](const DuskwatchStation& s) {
                         // No cameralist here, so the camera can only come from DonglesConfig.txt,
                         // whose single device line names the unused slot -99.
                         s.Ini("SunAngle=-12\r\n");
                         s.Dongles(std::string(kDongleHead) + DeviceLine("1st", "-99"));
                     },
                     "OrviNumber must be different from -99", "CloseForm !!!!!OrviNumber = -99!!!!", false},
        CriticalCase{"no_camera_sites", [](const DuskwatchStation& s) { fs::remove(s.Path("Cal/CameraSites.txt")); },
                     "/ORVI/Cal/CameraSites.txt not found",
                     "CloseForm called !!!!Cal/CameraSites.txt not found!!!!", false},
        CriticalCase{"camera_without_site_line",
                     [](const DuskwatchStation& s) { s.Sites("000102 45 75.5\r\n"); },
                     "Camera 000101 has no line in Cal/CameraSites.txt",
                     "CloseForm called !!!!Camera 000101 has no line in Cal/CameraSites.txt!!!!", false},
        CriticalCase{"empty_latitude",
                     [](const DuskwatchStation& s) {
                         // A site line holding the camera number alone; PowerCamera=true comes
                         // before the site file is read, so the power goes off on the way out.
                         s.Ini(std::string(kIni) + "PowerCamera=true\r\n");
                         s.Sites("000101 \r\n");
                     },
                     "Latitude is not set in Cal/CameraSites.txt",
                     "CloseForm called !!!!Latitude is not set in Cal/CameraSites.txt!!!!", true},
        CriticalCase{"short_site_line", [](const DuskwatchStation& s) { s.Sites("000101 45.0\r\n"); },
                     "Longitude is not set in Cal/CameraSites.txt",
                     "CloseForm called !!!!Longitude is not set in Cal/CameraSites.txt!!!!", false},
        CriticalCase{"latitude_not_a_number", [](const DuskwatchStation& s) { s.Sites("000101 north 75.5\r\n"); },
                     "Cal/CameraSites.txt line 1: the latitude \"north\" is not a decimal number",
                     "CloseForm called !!!!Cal/CameraSites.txt line 1: the latitude", false},
        CriticalCase{"no_sun_angle",
                     [](const DuskwatchStation& s) { s.Ini("cameralist=000101\r\nPowerCamera=true\r\n"); },
                     "SunAngle not set in OrviGUI.ini", "CloseForm called !!!!SunAngle not set in OrviGUI.ini!!!!",
                     true},
        CriticalCase{"empty_sun_angle", [](const DuskwatchStation& s) { s.Ini("cameralist=000101\r\nSunAngle=\r\n"); },
                     "SunAngle not set in OrviGUI.ini", "CloseForm called !!!!SunAngle not set in OrviGUI.ini!!!!",
                     false},
        CriticalCase{"sun_angle_not_a_number",
                     [](const DuskwatchStation& s) { s.Ini("cameralist=000101\r\nSunAngle=dusk\r\n"); },
                     "the value of SunAngle= \"dusk\" is not a decimal number",
                     "CloseForm called !!!!", false},
        CriticalCase{"sun_angle_not_finite",
                     [](const DuskwatchStation& s) { s.Ini("cameralist=000101\r\nSunAngle=nan\r\n"); },
                     "the value of SunAngle= \"nan\" is not a decimal number", "CloseForm called !!!!", false},
        CriticalCase{"latitude_not_finite", [](const DuskwatchStation& s) { s.Sites("000101 inf 75.5\r\n"); },
                     "Cal/CameraSites.txt line 1: the latitude \"inf\" is not a decimal number",
                     "CloseForm called !!!!Cal/CameraSites.txt line 1: the latitude", false},
        CriticalCase{"latitude_beyond_the_pole", [](const DuskwatchStation& s) { s.Sites("000101 95 75.5\r\n"); },
                     "Cal/CameraSites.txt line 1: the latitude value \"95\" lies outside -90 to 90",
                     "CloseForm called !!!!Cal/CameraSites.txt line 1: the latitude", false},
        CriticalCase{"longitude_beyond_a_turn", [](const DuskwatchStation& s) { s.Sites("000101 45 400\r\n"); },
                     "Cal/CameraSites.txt line 1: the longitude value \"400\" lies outside -360 to 360",
                     "CloseForm called !!!!Cal/CameraSites.txt line 1: the longitude", false},
        CriticalCase{"device_camera_beyond_32_bits",
                     [](const DuskwatchStation& s) {
                         // No cameralist, so the camera is taken from the one device line whose
                         // camera field does not fit 32 bits.
                         s.Ini("SunAngle=-12\r\n");
                         // Cut to 32 bits it would read as -99, an unused slot.
                         s.Dongles(std::string(kDongleHead) + "1st PC assigned device = 0, 1, 0, 1, 4294967197\r\n");
                     },
                     "the camera of the 1st PC assigned device \"4294967197\" is not a whole number",
                     "CloseForm called !!!!", false},
        CriticalCase{"cameras_not_a_number",
                     [](const DuskwatchStation& s) { s.Ini(std::string(kIni) + "Ncameras=four\r\n"); },
                     "line 4: the value of Ncameras= \"four\" is not a whole number", "CloseForm called !!!!", false},
        CriticalCase{"device_line_without_camera",
                     [](const DuskwatchStation& s) {
                         // The device line ends after the device index, with no camera field at
                         // all.
                         s.Ini("SunAngle=-12\r\n");
                         s.Dongles(std::string(kDongleHead) + "1st PC assigned device = 0\r\n");
                     },
                     "the 1st PC assigned device line has no camera", "CloseForm called !!!!", false}),
    [](const testing::TestParamInfo<CriticalCase>& info) { return std::string(info.param.name); });

// Started 12 minutes before sunset with PowerCamera=true, so both the power-on timer and the night
// timer are armed from the start-up.
TEST(DuskwatchTimers, ArmedTwelveMinutesBeforeSunsetWithPower) {
    DuskwatchStation station("timers_12min");
    station.Ini(std::string(kIni) + "PowerCamera=true\r\n");
    station.PowerScripts();
    // The power scripts, like every program the scheduler starts, never see its passwords.
    station.Env("ORVI_FTP_PASSWORD", std::string("ftp-Env-Pass-4711"));
    station.Env("ORVI_SMTP_PASSWORD", std::string("smtp-Env-Pass-0815"));
    // camera_on.bat is rewritten to dump its environment as well as append "on" to power.txt.
    scheduler_test::WriteBytes(station.Path("camera_on.bat"), "echo on >> power.txt\nenv > power_env.txt\n");
    // The same ComputeSunTimes Duskwatch uses, with SunAngle -12 (zenith 102) at the tests' site,
    // so the expected times match the program's to the second.
    long double sunset = DuskwatchStation::SunAt(Noon()).sunset;
    long double start = sunset - 12 * 60;
    // The labels are saved a minute before sunset; the night then runs and ends the program.
    station.Script("wait 660000\nsave labels\nwait 86400000\n");
    // At 100 clock seconds a real second, a busy machine's 3 s are 300 clock seconds.
    DuskwatchRun run = station.Run(start, 100.0);
    // The night runs and ends the program by itself, giving kExitNightDone and not the
    // closed-early code.
    EXPECT_EQ(run.exitCode, scheduler::kExitNightDone) << run.log;
    // TimerProc3 is the power-on timer and TimerProc2 the night; each is located by the local time
    // stamp that opens its log line.
    double on = scheduler_test::LoggedSecondsOfDay(run.log, "-----------Procedure TimerProc3-------------");
    double night = scheduler_test::LoggedSecondsOfDay(run.log, "------------Procedure TimerProc2------------");
    // DayDifference wraps at midnight: DayDifference(100, 86300) is fmod(100 - 86300 + 129600,
    // 86400) - 43200 = 200, so 00:01:40 and 23:58:20 count as 200 s apart; the power-on is
    // expected 600 s before sunset.
    EXPECT_NEAR(scheduler_test::DayDifference(on, scheduler_test::SecondsOfDay(sunset - 600)), 0, 300) << run.log;
    EXPECT_NEAR(scheduler_test::DayDifference(night, scheduler_test::SecondsOfDay(sunset)), 0, 300) << run.log;
    // The countdown, the station, its site, tonight's times and the automatic power times.
    EXPECT_TRUE(Has(run.dump, "Test\t1\t1\tTime to launch Capturing :    00:0")) << run.dump;
    EXPECT_TRUE(Has(run.dump, "Orvinumber\t1\t1\tOrviNumber : 101\r\n")) << run.dump;
    EXPECT_TRUE(Has(run.dump, "LabelLatitude\t1\t1\tLatitude : 45.0\r\n")) << run.dump;
    EXPECT_TRUE(Has(run.dump, "LabelLongitude\t1\t1\tLongitude : 75.5\r\n")) << run.dump;
    // Sunset on the start day and sunrise on the next day: the start is in the afternoon, so the
    // night spans the date change.
    EXPECT_TRUE(Has(run.dump, "SunSetLabel\t1\t1\tSunset : 2024/12/10 ")) << run.dump;
    EXPECT_TRUE(Has(run.dump, "SunRiseLabel\t1\t1\tSunrise : 2024/12/11 ")) << run.dump;
    EXPECT_TRUE(Has(run.dump, "Label1\t1\t1\tAuto Power On :")) << run.dump;
    EXPECT_TRUE(Has(run.dump, "Label2\t1\t1\tAuto Power Off :")) << run.dump;
    EXPECT_TRUE(Has(run.dump, "CaptureProgram\t1\t1\tgrab2255.exe\r\n")) << run.dump;
    EXPECT_TRUE(Has(run.dump, "Label3\t0\t1\tFTP_Upload\r\n")) << run.dump;
    EXPECT_TRUE(Has(run.dump, "ProgressBar1\t0\t")) << run.dump;
    // Power on before the night, off in it, each batch file once.
    EXPECT_EQ(scheduler_test::ReadBytes(station.Path("power.txt")), "on\noff\n");
    // camera_off.bat's exit code 3 is logged as it stands, and the run still ends with
    // kExitNightDone.
    EXPECT_TRUE(Has(run.log, "camera_on.bat exitcode : 0"));
    EXPECT_TRUE(Has(run.log, "camera_off.bat exitcode : 3"));
    const std::string env = scheduler_test::ReadBytes(station.Path("power_env.txt"));
    // PATH being present shows the dump holds the batch file's environment, so the absence of the
    // two password names below is meaningful.
    EXPECT_TRUE(Has(env, "PATH=")) << env;
    EXPECT_FALSE(Has(env, "ORVI_FTP_PASSWORD")) << env;
    EXPECT_FALSE(Has(env, "ORVI_SMTP_PASSWORD")) << env;
}

// kIni has no PowerCamera line, so only the night timer is armed.
TEST(DuskwatchTimers, WithoutPowerTheNightRunsAtSunsetAndNoBatchFileRuns) {
    DuskwatchStation station("timers_nopower");
    station.Ini(kIni);
    // The power scripts are written anyway, so a missing power.txt shows neither of them was
    // started.
    station.PowerScripts();
    long double sunset = DuskwatchStation::SunAt(Noon()).sunset;
    station.Script("wait 660000\nsave labels\nwait 86400000\n");
    DuskwatchRun run = station.Run(sunset - 12 * 60, 100.0);
    double night = scheduler_test::LoggedSecondsOfDay(run.log, "------------Procedure TimerProc2------------");
    EXPECT_NEAR(scheduler_test::DayDifference(night, scheduler_test::SecondsOfDay(sunset)), 0, 300) << run.log;
    // Without power the label reads "PowerTimer On" instead of "Auto Power On".
    EXPECT_TRUE(Has(run.dump, "Label1\t1\t1\tPowerTimer On :")) << run.dump;
    EXPECT_FALSE(fs::exists(station.Path("power.txt")));
    // TimerProc3 and TimerProc4 are the power timers; neither may run.
    EXPECT_FALSE(Has(run.log, "Procedure TimerProc3"));
    EXPECT_FALSE(Has(run.log, "Procedure TimerProc4"));
}

// Seven minutes is less than the 600 s lead of the power-on, so the power cannot be timed and is
// switched on in the start-up.
TEST(DuskwatchTimers, SevenMinutesBeforeSunsetThePowerGoesOnAtOnce) {
    DuskwatchStation station("timers_7min");
    station.Ini(std::string(kIni) + "PowerCamera=true\r\n");
    station.PowerScripts();
    long double sunset = DuskwatchStation::SunAt(Noon()).sunset;
    long double start = sunset - 7 * 60;
    station.Script("wait 86400000\n");
    DuskwatchRun run = station.Run(start, 100.0);
    // Both positions are searched; if "LongDelay : " were missing, npos would fail the less-than
    // check below.
    size_t on = run.log.find("Power Camera ON"), delay = run.log.find("LongDelay : ");
    ASSERT_NE(on, std::string::npos) << run.log;
    EXPECT_LT(delay, on);  // run in the start-up, right after the intervals
    double night = scheduler_test::LoggedSecondsOfDay(run.log, "------------Procedure TimerProc2------------");
    // Switching the power on early leaves the night itself at sunset.
    EXPECT_NEAR(scheduler_test::DayDifference(night, scheduler_test::SecondsOfDay(sunset)), 0, 300) << run.log;
}

// SunAngle=5 gives zenith 85, an altitude the afternoon sun is still above at noon, so the delay
// is 0 and the night starts in the start-up.
TEST(DuskwatchTimers, APositiveSunAngleStartsTheNightAtOnce) {
    DuskwatchStation station("timers_positive");
    station.Ini("CaptureProgram=grab2255.exe\r\ncameralist=000101\r\nSunAngle=5\r\nPowerCamera=true\r\n");
    station.PowerScripts();
    DuskwatchRun run = station.Run(Noon(), 1.0);
    EXPECT_EQ(run.exitCode, scheduler::kExitNightDone) << run.log;
    EXPECT_TRUE(Has(run.log, "Delay : 0\r\n")) << run.log;
    size_t on = run.log.find("Power Camera ON"), night = run.log.find("------------Procedure TimerProc2------------");
    ASSERT_NE(night, std::string::npos) << run.log;
    // The power goes on before the night procedure runs, even when both happen at once.
    EXPECT_LT(on, night);
    // The duration in hours goes to the capture program as it stands.
    EXPECT_TRUE(Has(run.log, "ParamString : 0 000101 0 5 ")) << run.log;
}

// 03:00 on the 11th is after midnight but before sunrise, so ComputeSunTimes takes the evening of
// the 10th and its sunrise on the 11th.
TEST(DuskwatchTimers, AtThreeInTheMorningTheNightRunsAtOnce) {
    DuskwatchStation station("timers_0300");
    station.Ini(kIni);
    long double start = scheduler::UnixFromLocal(2024, 12, 11, 3, 0, 0);
    station.Script("wait 86400000\n");
    DuskwatchRun run = station.Run(start, 1.0);
    EXPECT_EQ(run.exitCode, scheduler::kExitNightDone) << run.log;
    EXPECT_TRUE(Has(run.log, "Sunset : 2024/12/10 ")) << run.log;  // last evening's
    // Sunset already lies behind the clock, so the night delay is 0 and TimerProc2 follows the
    // planning at once.
    EXPECT_TRUE(Has(run.log, "Delay : 0\r\n")) << run.log;
    EXPECT_LT(run.log.find("LongDelay : "), run.log.find("------------Procedure TimerProc2------------"));
}

TEST(DuskwatchOldLogs, LogsOlderThanAWeekGoFoldersStay) {
    DuskwatchStation station("old_logs");
    long double now = Noon();
    // Sets a file's time `days` before the station's simulated now: the file clock's present minus
    // the real seconds between now and that moment, so with the real clock at Noon() an age of 8
    // sets it 691200 s back.
    auto age = [&](const std::string& path, double days) {
        auto when = std::filesystem::file_time_type::clock::now() -
                    std::chrono::seconds(static_cast<long long>(os::UnixMillisecondsUTC() / 1000.0 - (now - days * 86400)));
        fs::last_write_time(path, when);
    };
    // Only files ending in .log that are older than a week go: eight.txt is as old but not a log,
    // and old.log is a folder.
    scheduler_test::WriteBytes(station.Path("logs/eight.log"), "old");
    scheduler_test::WriteBytes(station.Path("logs/six.log"), "young");
    scheduler_test::WriteBytes(station.Path("logs/eight.txt"), "not a log");
    fs::create_directories(station.Path("logs/old.log"));
    age(station.Path("logs/eight.log"), 8);
    age(station.Path("logs/six.log"), 6);
    age(station.Path("logs/eight.txt"), 8);
    age(station.Path("logs/old.log"), 8);
    DuskwatchRun run = station.Run(now, 1.0);
    EXPECT_FALSE(fs::exists(station.Path("logs/eight.log")));
    EXPECT_TRUE(fs::exists(station.Path("logs/six.log")));
    EXPECT_TRUE(fs::exists(station.Path("logs/eight.txt")));
    EXPECT_TRUE(fs::is_directory(station.Path("logs/old.log")));
    // The new log is named by the local start time.
    bool named = false;
    // rfind(prefix, 0) == 0 is a starts-with test; the new log's name carries the local start date
    // 20241210.
    for (const std::string& name : run.logNames) named = named || name.rfind("DuskwatchGUI20241210", 0) == 0;
    EXPECT_TRUE(named);
}

TEST(DuskwatchOldLogs, TheLogBeingWrittenStaysWhenTheClockRunsAheadOfTheFileTimes) {
    // The station's clock a week and a day ahead of the file system's (at noon, before the
    // night): the new log's file time lies more than a week before the clock's now.
    DuskwatchStation station("old_logs_clock_ahead");
    // The script closes at once, so this run writes only its start-up lines.
    station.Script("close\n");
    setenv("TZ", scheduler_test::kZone, 1);
    tzset();
    // The local date eight days past the real now; noon of it puts the station clock more than a
    // week ahead of every file time it writes.
    const os::LocalTime ahead = scheduler::LocalFromUnix(os::UnixMillisecondsUTC() / 1000.0 + 8 * 86400.0);
    DuskwatchRun run = station.Run(scheduler::UnixFromLocal(ahead.year, ahead.month, ahead.day, 12, 0, 0), 1.0);
    EXPECT_EQ(run.exitCode, scheduler::kExitClosedEarly) << run.log;
    // Exactly one log, and it opens with its header and holds FormCreate, so the old-log pass
    // neither removed nor restarted the log being written.
    ASSERT_EQ(run.logNames.size(), 1u) << run.log;
    EXPECT_EQ(run.log.find("//---"), 0u) << run.log;
    EXPECT_TRUE(Has(run.log, "------------Procedure FormCreate------------")) << run.log;
    EXPECT_TRUE(Has(run.log, "OrviDir : OrviDir : ")) << run.log;
}


TEST(DuskwatchDisk, DiskFullMailsTheNightsThatFit) {
    DuskwatchStation station("disk_full");
    // Address4 is listed before Address1; the mail and the Mailto lines keep that order, not the
    // numbers' order.
    station.Ini(std::string(kIni) + "Ncameras=4\r\ndiskspacewarning.days=10\r\n"
                "IdMessage1.Recipients.Address4=first@example.org\r\n"
                "IdMessage1.Recipients.Address1=second@example.org\r\n");
    scheduler::SunTimes sun = DuskwatchStation::SunAt(Noon());
    // The night in hours times 415: a 14-hour night gives 14 × 415 = 5810 MiB per camera.
    long double perNightMiB = (sun.sunrise - sun.sunset) / 86400.0L * 415 * 24;
    // Free space for 3.5 nights of all four cameras.
    long long freeBytes = static_cast<long long>(perNightMiB * 4 * 3.5L * 1048576.0L);  // 3.5 nights of 4 cameras
    DuskwatchRun run = station.Run(Noon(), 1.0, freeBytes);
    // The mail job: Mail.tmp holds the log's path, the recipients, no attachment, subject, body.
    const std::string job = scheduler_test::ReadBytes(station.Path("Mail.tmp"));
    EXPECT_NE(job.find("\r\nfirst@example.org;second@example.org\r\n\r\nOrvi 101 Disk Full\r\n"
                       "Orvi 101 There is not enough diskspace to capture 3 nights.\r\n"
                       "Please Free diskspace to continue capturing\r\n"
                       "---------------------------------------\r\n"
                       "This is an automated mail, do not respond.\r\n"),
              std::string::npos)
        << job;
    size_t first = run.log.find("Mailto[0 : first@example.org");
    size_t second = run.log.find("Mailto[1 : second@example.org");
    // If the first recipient were missing, npos would fail this check; the next one makes sure the
    // second line exists.
    EXPECT_LT(first, second);
    EXPECT_NE(second, std::string::npos) << run.log;
    EXPECT_TRUE(Has(run.log, "Orvi 101 There is enough diskspace to capture 2 nights."));
}

TEST(DuskwatchDisk, EnoughSpaceSendsNoMail) {
    DuskwatchStation station("disk_enough");
    station.Ini(std::string(kIni) + "Ncameras=4\r\ndiskspacewarning.days=10\r\n");
    // 1 << 50 bytes is far more than any night of four cameras needs, so no mail job is written.
    DuskwatchRun run = station.Run(Noon(), 1.0, 1LL << 50);
    EXPECT_FALSE(Has(run.log, "Email Button1Click")) << run.log;
    EXPECT_FALSE(std::filesystem::exists(station.Path("Mail.tmp")));
    EXPECT_TRUE(Has(run.log, "There is enough diskspace to capture"));
}

TEST(DuskwatchDisk, LowSpaceWarnsWithTheDaysLeft) {
    DuskwatchStation station("disk_low");
    // diskspacewarning.days appears twice, with 9 and with 5.
    station.Ini(std::string(kIni) + "diskspacewarning.days=9\r\ndiskspacewarning.days=5\r\n");
    scheduler::SunTimes sun = DuskwatchStation::SunAt(Noon());
    // The night as a fraction of a day, times the given GiB figure, in bytes; 3.25 such nights are
    // free, and the warning says 3 days.
    long double bytesPerNight = (sun.sunrise - sun.sunset) / 86400.0L * 9.58056851184L * 1024 * 1024 * 1024;
    long long freeBytes = static_cast<long long>(bytesPerNight * 3.25L);
    DuskwatchRun run = station.Run(Noon(), 1.0, freeBytes);
    // No script is written, so Start supplies "close" and the run ends early after the warning.
    EXPECT_EQ(run.exitCode, scheduler::kExitClosedEarly) << run.log;
    const std::string job = scheduler_test::ReadBytes(station.Path("Mail.tmp"));
    EXPECT_NE(job.find("\r\nWARNING : Orvi 101 DiskSpace running LOW\r\n"
                       "Orvi 101 Running low on diskspace, only 3 days left."),
              std::string::npos)
        << job;
    // The warning is sent before the timers are armed.
    EXPECT_LT(run.log.find("LongDelay : "), run.log.find("-----------Email Button1Click")) << run.log;
}

TEST(DuskwatchDisk, NoNightNoEstimates) {
    DuskwatchStation station("disk_polar");
    station.Ini(std::string(kIni) + "Ncameras=4\r\ndiskspacewarning.days=10\r\n");
    // The site line moves the camera to 70 N with the same longitude.
    station.Sites("000101 70.0 75.5\r\n");
    // Midsummer at 70 N: the sun never sinks 12 degrees.
    long double start = scheduler::UnixFromLocal(2024, 6, 21, 12, 0, 0);
    // Only 1000 bytes free, yet no mail follows because there is no night to measure need by.
    DuskwatchRun run = station.Run(start, 1.0, 1000);
    EXPECT_EQ(run.exitCode, scheduler::kExitNightDone) << run.log;
    EXPECT_TRUE(Has(run.log, "Sunset : none")) << run.log;
    EXPECT_TRUE(Has(run.log, "disk space not estimated")) << run.log;
    EXPECT_TRUE(Has(run.log, "days of disk space not counted")) << run.log;
    EXPECT_TRUE(Has(run.log, "no power-off timer")) << run.log;
    EXPECT_FALSE(Has(run.log, "Email Button1Click")) << run.log;
    EXPECT_FALSE(std::filesystem::exists(station.Path("Mail.tmp")));
    EXPECT_TRUE(Has(run.log, "------------Procedure TimerProc2------------"));  // no sunset: at once
}

TEST(DuskwatchDisk, DaysLeftRoundsHalvesToEven) {
    // DaysLeft divides its first argument by its second and rounds halves to even: 5/2 = 2.5 gives
    // 2, 7/2 = 3.5 gives 4, 6.5/2 = 3.25 gives 3.
    EXPECT_EQ(scheduler::DaysLeft(5, 2), 2);  // 2.5
    EXPECT_EQ(scheduler::DaysLeft(7, 2), 4);  // 3.5
    EXPECT_EQ(scheduler::DaysLeft(6.5, 2), 3);
    EXPECT_EQ(scheduler::DaysLeft(0, 2), 0);
}

TEST(DuskwatchHook, ExceptionLinesAsTheLogShowsThem) {
    // The text is framed as " HOOK:  " + text + " "; with the second argument true, "OS  " goes in
    // front of the text.
    EXPECT_EQ(scheduler::ExceptionHookText("'x' is not a valid integer", false), " HOOK:  'x' is not a valid integer ");
    EXPECT_EQ(scheduler::ExceptionHookText("signal 11 (Segmentation fault)", true),
              " HOOK:  OS  signal 11 (Segmentation fault) ");
}
