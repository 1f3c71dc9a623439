// The night driver's tables: which program a CaptureProgram= value starts and with which
// arguments, the texts of the capture programs' exit codes, the countdown text and the wait for
// the other boards' schedulers.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "lib/station/log.h"
#include "scheduler/capture_programs.h"
#include "scheduler/duskwatch.h"
#include "scheduler/instances.h"
#include "scheduler/tests/temp_folder.h"

using scheduler::CaptureProgram;

namespace {

// One row of the capture-command table: the CaptureProgram= text as configured, the program it
// should map to, the argument vector expected from CaptureCommandFor and the one parameters
// string. For grab812 that string holds two blanks after the config file name, while its argument
// vector has no empty argument.
struct CommandCase {
    const char* name;
    const char* configured;
    CaptureProgram program;
    std::vector<std::string> arguments;
    const char* parameters;
};

// gtest calls PrintTo to show a parameter in failure output; printing only the name keeps the
// vector out of the messages.
void PrintTo(const CommandCase& c, std::ostream* out) { *out << c.name; }

// A fixed night shared by the command and sun-angle tests. The camera list has a double blank
// inside and a trailing blank, the first camera a trailing blank and the base folder an inner
// blank, so the expected vectors show how each is split or trimmed.
scheduler::NightRun Night() {
    scheduler::NightRun night;
    night.archiveFlag = 1;
    night.processes = 2;
    night.sunAngle = -6.5L;
    // Expected to split into four arguments, 000101 to 000104, with no empty argument from the
    // double blank or the trailing one.
    night.cameraList = "000101 000102  000103 000104 ";
    // Appears as the single argument "000201" for grab812 and grab817, with the trailing blank
    // dropped.
    night.firstCamera = "000201 ";
    // "My Site" keeps its blank: the folder stays one argument in every expected vector.
    night.baseFolder = "/stations/My Site/";
    return night;
}

}  // namespace

class CaptureCommandTable : public testing::TestWithParam<CommandCase> {};

TEST_P(CaptureCommandTable, ArgumentVectorPerProgram) {
    const CommandCase& c = GetParam();
    // The program is derived from the configured text first, and the command is then built from
    // that program, so a wrong mapping fails both checks.
    CaptureProgram program = scheduler::CaptureProgramOf(c.configured);
    EXPECT_EQ(program, c.program);
    scheduler::CaptureCommand command = scheduler::CaptureCommandFor(program, Night());
    EXPECT_EQ(command.arguments, c.arguments);
    EXPECT_EQ(command.parameters, c.parameters);
}

// The rows show that letter case, a blank inside the name and a missing ".exe" still select
// Grab2255. A folder in front or an unknown name gives Unsupported, with no arguments and empty
// parameters.
INSTANTIATE_TEST_SUITE_P(
    Table, CaptureCommandTable,
    testing::Values(
        CommandCase{"grabusb", "grabusb.exe", CaptureProgram::Grabusb, {"1", "2", "-6.5", "/stations/My Site/"},
                    "1 2 -6.5 /stations/My Site/"},
        CommandCase{"grabusb_dry", "grabusb_dry.exe", CaptureProgram::GrabusbDry,
                    {"1", "2", "-6.5", "/stations/My Site/"}, "1 2 -6.5 /stations/My Site/"},
        // The camera list splits with no empty argument; the base folder stays one argument.
        CommandCase{"grab2255", "grab2255.exe", CaptureProgram::Grab2255,
                    {"1", "000101", "000102", "000103", "000104", "2", "-6.5", "/stations/My Site/"},
                    "1 000101 000102 000103 000104 2 -6.5 /stations/My Site/"},
        CommandCase{"grab2255_blank_inside", "grab 2255.exe", CaptureProgram::Grab2255,
                    {"1", "000101", "000102", "000103", "000104", "2", "-6.5", "/stations/My Site/"},
                    "1 000101 000102 000103 000104 2 -6.5 /stations/My Site/"},
        CommandCase{"grab2255_bare_upper_case", "GRAB2255", CaptureProgram::Grab2255,
                    {"1", "000101", "000102", "000103", "000104", "2", "-6.5", "/stations/My Site/"},
                    "1 000101 000102 000103 000104 2 -6.5 /stations/My Site/"},
        CommandCase{"grab812", "grab812.exe", CaptureProgram::Grab812,
                    {"Sensoray812_config.txt", "1", "000201", "2", "-6.5", "/stations/My Site/"},
                    "Sensoray812_config.txt  1 000201 2 -6.5 /stations/My Site/"},
        CommandCase{"grab817", "grab817", CaptureProgram::Grab817, {"000201", "2", "-6.5", "/stations/My Site/"},
                    "000201 2 -6.5 /stations/My Site/"},
        CommandCase{"unsupported", "grab999.exe", CaptureProgram::Unsupported, {}, ""},
        CommandCase{"empty", "", CaptureProgram::Unsupported, {}, ""},
        CommandCase{"a_path", "../bin/grab2255", CaptureProgram::Unsupported, {}, ""}),
    [](const testing::TestParamInfo<CommandCase>& info) { return std::string(info.param.name); });

TEST(CaptureCommand, SunAngleHasNoTrailingZeros) {
    scheduler::NightRun night = Night();
    // Whole angles lose their fraction and zeros: -12.0 gives "-12" and 0.0 gives "0", while
    // -18.25 keeps its two decimals.
    for (auto [angle, text] : {std::pair{-12.0L, "-12"}, std::pair{-18.25L, "-18.25"}, std::pair{5.0L, "5"},
                               std::pair{0.0L, "0"}}) {
        night.sunAngle = angle;
        // For Grabusb the arguments are archive flag, processes, sun angle and base folder, so
        // index 2 is the angle text.
        EXPECT_EQ(scheduler::CaptureCommandFor(CaptureProgram::Grabusb, night).arguments[2], text);
    }
}

namespace {

// One exit-code row: the configured program text, the exit code and the text expected from
// CaptureExitText.
struct ExitCase {
    const char* name;
    const char* configured;
    int code;
    const char* text;
};

void PrintTo(const ExitCase& c, std::ostream* out) { *out << c.name; }

}  // namespace

class CaptureExitTexts : public testing::TestWithParam<ExitCase> {};

// The rows show that spacing after "Error" differs per program, as in grab2255's "Error23" against
// grabusb's "Error 23". A code with no table entry gives only "Error <code>", and an unsupported
// or dry program gives an empty text.
TEST_P(CaptureExitTexts, AsEachProgramsTableWritesThem) {
    const ExitCase& c = GetParam();
    EXPECT_EQ(scheduler::CaptureExitText(scheduler::CaptureProgramOf(c.configured), c.code), c.text);
}

INSTANTIATE_TEST_SUITE_P(
    Table, CaptureExitTexts,
    testing::Values(
        ExitCase{"grab2255_23", "grab2255.exe", 23, "Error23 - Capture 2 thread could not begin"},
        ExitCase{"grabusb_23", "grabusb.exe", 23, "Error 23 - No video Digitizer Device found"},
        ExitCase{"grab812_0", "grab812.exe", 0, "Error 0 - Normal completion"},
        ExitCase{"grab817_10", "grab817.exe", 10, "Error10 - Memory not allocated for working arrays"},
        ExitCase{"grab817_23_has_no_text", "grab817.exe", 23, "Error 23"},
        ExitCase{"grabusb_dry_5", "grabusb_dry.exe", 5, ""},
        ExitCase{"grab2255_72", "grab2255.exe", 72, "Error72 - Capture ended early: disk full"},
        ExitCase{"grabusb_72", "grabusb.exe", 72, "Error 72 - Capture ended early: disk full"},
        ExitCase{"grab812_79", "grab812.exe", 79, "Error79 - Capture refused: no answer on the console"},
        ExitCase{"grab2255_70", "grab2255.exe", 70, "Error70 - Capture refused: camera number outside 0..999999"},
        // grab2255's 1 is its settings or FF file write error, no capture thread's time-out.
        ExitCase{"grab2255_1", "grab2255.exe", 1, "Error 1 - Capture failed: settings or FF file write error"},
        ExitCase{"grab2255_76", "grab2255.exe", 76, "Error76 - Capture ended early: stopped by a signal"},
        ExitCase{"grab812_80", "grab812.exe", 80,
                 "Error80 - Capture failed: FF files or logs not archived (see the capture log)"},
        ExitCase{"grab2255_8", "grab2255.exe", 8, "Error 8 - Main timed out waiting for capture thread 4 to finish frame"},
        ExitCase{"grab2255_9", "grab2255.exe", 9, "Error 9 - Main timed out waiting for capture thread 1 to fully wrap up"},
        ExitCase{"grab2255_12", "grab2255.exe", 12, "Error12 - Main timed out waiting for capture thread 4 to fully wrap up"},
        ExitCase{"grab2255_16", "grab2255.exe", 16, "Error16 - Main timed out waiting for writing thread 4 to fully wrap up"},
        ExitCase{"grab2255_28", "grab2255.exe", 28, "Error28 - Writing 1 thread not created"},
        ExitCase{"grab2255_34", "grab2255.exe", 34, "Error34 - Writing 4 thread not created"},
        ExitCase{"grab2255_35", "grab2255.exe", 35, "Error35 - Writing 5 thread could not begin"},
        ExitCase{"grab2255_41", "grab2255.exe", 41, "Error41 - Unable to set up video capture channel 0"},
        ExitCase{"grab2255_45", "grab2255.exe", 45, "Error45 - Twilight calculation error for very high latitudes"},
        // Not started; killed by SIGKILL (128 + 9).
        ExitCase{"grab2255_99", "grab2255.exe", 99, "Error 99"},
        ExitCase{"grab2255_killed", "grab2255.exe", 137, "Error 137"},
        ExitCase{"unsupported_99", "grab999.exe", 99, ""}),
    [](const testing::TestParamInfo<ExitCase>& info) { return std::string(info.param.name); });

// 2*3600 + 7*60 + 5.9 = 7325.9 seconds shows as 02:07:05, so the fraction is dropped, not rounded.
// A negative count shows as 00:00:00.
TEST(Countdown, HoursMinutesSecondsWithTheirZeros) {
    EXPECT_EQ(scheduler::CountdownText(2 * 3600 + 7 * 60 + 5.9), "Time to launch Capturing :    02:07:05");
    EXPECT_EQ(scheduler::CountdownText(13 * 3600 + 45 * 60 + 30), "Time to launch Capturing :    13:45:30");
    EXPECT_EQ(scheduler::CountdownText(0), "Time to launch Capturing :    00:00:00");
    EXPECT_EQ(scheduler::CountdownText(-30), "Time to launch Capturing :    00:00:00");
}

namespace {

// One row of the wait on other schedulers: the board number, what successive calls of the counting
// function return, the expected number of sleep calls and the expected return value.
struct WaitCase {
    const char* name;
    int board;
    std::vector<int> counts;  // what each count finds (the last repeats)
    int sleeps;               // 300-second steps slept
    bool alone;               // the wait ended because few enough run
};

void PrintTo(const WaitCase& c, std::ostream* out) { *out << c.name; }

}  // namespace

class InstanceWait : public testing::TestWithParam<WaitCase> {};

// The counting lambda returns counts[0], counts[1] and so on, then keeps returning the last entry
// once the vector is used up. The sleep lambda only checks that each sleep asks for 300000 ms and
// counts the calls.
TEST_P(InstanceWait, CountsSleepsAndGivesUpAfterTwelveHours) {
    const WaitCase& c = GetParam();
    size_t counted = 0;
    int sleeps = 0;
    bool alone = scheduler::WaitForOtherSchedulers(
        c.board, [&] { return c.counts[std::min(counted++, c.counts.size() - 1)]; },
        [&](double ms) {
            EXPECT_EQ(ms, 300000.0);
            ++sleeps;
        });
    EXPECT_EQ(alone, c.alone);
    EXPECT_EQ(sleeps, c.sleeps);
}

// Board 1 goes on at once even with two running, and board 0 goes on once the count is 1. With
// counts {2,2,2,1}, board 0 sleeps three times. A count stuck at 2 gives 144 sleeps of 300 s,
// 43200 s or 12 hours, after which the wait returns false.
INSTANTIATE_TEST_SUITE_P(
    Table, InstanceWait,
    testing::Values(WaitCase{"board1_two_running_goes_on", 1, {2}, 0, true},
                    WaitCase{"board0_alone_goes_on", 0, {1}, 0, true},
                    WaitCase{"board0_waits_until_alone", 0, {2, 2, 2, 1}, 3, true},
                    // Two schedulers of one board, or a hung one: 12 hours of 300-second steps.
                    WaitCase{"board0_gives_up_after_12_hours", 0, {2}, 144, false}),
    [](const testing::TestParamInfo<WaitCase>& info) { return std::string(info.param.name); });

namespace {

// One board-number row: the Sensoray812_config.txt contents written into a temporary folder (or no
// file at all) and the board number expected.
struct BoardCase {
    const char* name;
    const char* config;  // nullptr: no file
    int board;
};

void PrintTo(const BoardCase& c, std::ostream* out) { *out << c.name; }

}  // namespace

class BoardNumber : public testing::TestWithParam<BoardCase> {};

TEST_P(BoardNumber, FromTheLastSensorayBoardLine) {
    const BoardCase& c = GetParam();
    // Each case gets its own folder named after it, so no row sees another row's file.
    scheduler_test::TempFolder folder(std::string("board_") + c.name);
    if (c.config != nullptr) scheduler_test::WriteBytes(folder / "Sensoray812_config.txt", c.config);
    // BoardNumberOf is given the folder path with a trailing slash.
    EXPECT_EQ(scheduler::BoardNumberOf(folder.Path().string() + "/"), c.board);
}

// No file, no board line or a value that is not a number all give 0. The last board line wins,
// even with "(0..n)" in its key and a trailing blank. Text after "//" is ignored, so "1 // was =
// 3" gives 1.
INSTANTIATE_TEST_SUITE_P(
    Table, BoardNumber,
    testing::Values(BoardCase{"no_file", nullptr, 0},
                    BoardCase{"no_board_line", "Frame rate = 25\r\n", 0},
                    BoardCase{"last_line_wins", "Sensoray board = 0\r\nSensoray board (0..n) = 2 \r\n", 2},
                    BoardCase{"comment_cut", "Sensoray board = 1 // was = 3\r\n", 1},
                    BoardCase{"not_a_number", "Sensoray board = one\r\n", 0}),
    [](const testing::TestParamInfo<BoardCase>& info) { return std::string(info.param.name); });
