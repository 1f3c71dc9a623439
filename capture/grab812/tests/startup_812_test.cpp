// The start-up of grab812 and grab812dec on the simulated board: each row ends before the
// capture, with the exit code and message given for its cause; the board calls made are read
// from the simulator's journal.
#include <gtest/gtest.h>

#include <cmath>

#include "capture/grab812/tests/station_812.h"
#include "common/text/format.h"

using namespace grab812_test;
using common::text::Format;

namespace {

struct Row {
    const char* what;
    bool decimated;
    std::map<std::string, std::string> env;
    int exitCode;
    const char* message;
    double version = 1.61;
    int mode = 1;
    int board = 0;
    int system = 0;
    const char* journalHas = nullptr;     // a line the journal must hold
    const char* journalLacks = nullptr;   // a line it must not hold
    int interleave = 2;                   // ReprocessParameters.txt's interleave flag
};

}  // namespace

TEST(Grab812StartupTest, TableOfEarlyEnds) {
    const Row rows[] = {
        {"old configuration", false, {}, 1, " Version 1.600000 incompatibility for config file", 1.60, 1, 0, 0,
         nullptr, "S812_GetNumDevices"},
        {"version not a number", false, {}, 1, " ERROR ===> the version \"nan\" on line 1 of ", std::nan(""), 1, 0,
         0, nullptr, "S812_GetNumDevices"},
        {"mode 1 on PAL", true, {}, 41, " ===> ERROR: Invalid resolutin mode 1 for PAL", 1.61, 1, 0, 1},
        {"mode 2 on NTSC", false, {}, 41, " ====> ERROR: Invalid resolutin mode 2 for NTSC", 1.61, 2, 0, 0},
        {"board 1 of one", true, {}, 44, "/n Config file board # 1 out of bounds [0,0]", 1.61, 1, 1, 0, nullptr,
         "S812_OpenBoard(1) = 0"},
        {"no board", false, {{"ORVI_S812_SIM_BOARDS", "0"}}, 43, "/n ====> ERROR: No Sensoray 812 boards found"},
        {"no driver", false, {{"ORVI_GRABBER", ""}}, 43, "No Sensoray 812 driver on this system"},
        {"hue of channel 5", true, {{"ORVI_S812_SIM_FAIL", "S812_SetLevel:5:8"}, {"ORVI_S812_SIM_FAIL_CODE", "7"}}, 7,
         " ====> ERROR 7: Could not set hue for Sensoray 812 channel 5", 1.61, 1, 0, 0,
         "S812_SetColorSpace(0, 0, 4) = 0", "S812_SetColorSpace(0, 0, 5) = 0"},
        {"code 256", false, {{"ORVI_S812_SIM_FAIL", "S812_SetVidSys:0"}, {"ORVI_S812_SIM_FAIL_CODE", "256"}}, 78,
         " ====> ERROR 256: Could not set video signal setting for Sensoray 812 channel 0"},
        {"negative count code", false, {{"ORVI_S812_SIM_FAIL", "S812_GetNumDevices"}, {"ORVI_S812_SIM_FAIL_CODE", "-3"}},
         78, " ====> ERROR -3: Could not get number of Sensoray 812 boards"},
        {"colour space", false, {{"ORVI_S812_SIM_FAIL", "S812_SetColorSpace:2"}, {"ORVI_S812_SIM_FAIL_CODE", "12"}}, 12,
         " ====> ERROR 12: Could not set colorspace for Sensoray 812 channel 2"},
        {"interleave 1", false, {}, 1,
         " ERROR ==> The interleave flag in ReprocessParameters.txt must be 2\n"
         "           as this is the mode used by the Sensoray 812 board\n\n",
         1.61, 1, 0, 0, nullptr, "S812_GetNumDevices", 1},
    };
    for (const Row& r : rows) {
        Station812 station(16);
        ASSERT_TRUE(station.made) << station.problem;
        station.WriteConfig(16, r.mode, r.version, r.board, r.system);
        std::string error;
        ASSERT_TRUE(station_maker::WriteReprocessParameters((station.root / "bin").string(), r.interleave, &error)) << error;
        std::map<std::string, std::string> env = r.env;
        const std::string journal = station.root.string() + "/journal.txt";
        env["ORVI_S812_SIM_JOURNAL"] = journal;
        test_support::ChildResult run = station.Run(r.decimated, station.Args(0.001, 1, 0), env, "", 60.0);
        EXPECT_EQ(run.exitCode, r.exitCode) << r.what << "\n" << run.output;
        EXPECT_NE(run.output.find(r.message), std::string::npos) << r.what << "\n" << run.output;
        EXPECT_EQ(run.output.find("CAPTURE HALTED"), std::string::npos) << r.what;
        std::string calls = fs::exists(journal) ? test_support::ReadAll(journal) : "";
        if (r.journalHas) {
            EXPECT_NE(calls.find(r.journalHas), std::string::npos) << r.what << "\n" << calls;
        }
        if (r.journalLacks) {
            EXPECT_EQ(calls.find(r.journalLacks), std::string::npos) << r.what << "\n" << calls;
        }
        if (r.exitCode == 78) {
            fs::path captured = station.Session();
            std::string log = test_support::ReadAll(captured / "CaptureStats.log");
            EXPECT_NE(log.find("cannot be an exit code: exit code 78"), std::string::npos) << r.what << "\n" << log;
        }
    }
}

// Every number of the configuration is the whole word after its "=", as the command line's are:
// "l" for 1 or "1x" is no board number. A two-board station's board-1 run would otherwise open
// board 0 and record its sky as board 1's cameras. Refused naming the line, before any folder.
TEST(Grab812StartupTest, ConfigurationNumbersThatAreNotWholeWordsAreRefusedNamingTheLine) {
    struct Bad {
        int line;  // 1 version, 2 board, 5 frames per FF, 6 contrast
        const char* value;
        const char* what;
    };
    const Bad cases[] = {
        {2, "l", "board number"},       {2, "abc", "board number"},  {2, "nan", "board number"},
        {2, "1x", "board number"},      {5, "16x", "frames per FF"}, {1, "1.61x", "version"},
        {6, "", "contrast"},
    };
    Station812 station(8);
    ASSERT_TRUE(station.made) << station.problem;
    const std::string config = (station.Bin() / "Sensoray812_config.txt").string();
    for (const Bad& bad : cases) {
        SCOPED_TRACE(std::to_string(bad.line) + ": \"" + bad.value + "\"");
        std::vector<std::string> lines = test_support::Lines(station_maker::Sensoray812ConfigText({.board = 1}));
        std::string& line = lines[static_cast<size_t>(bad.line - 1)];
        line = line.substr(0, line.find('=') + 1) + " " + bad.value;
        std::string text, error;
        for (const std::string& l : lines) text += l + "\r\n";
        ASSERT_TRUE(station_maker::WriteText(config, text, &error)) << error;
        const std::string journal = station.root.string() + "/journal.txt";
        const test_support::ChildResult run = station.Run(
            false, station.Args(0.001, 1, 1), {{"ORVI_S812_SIM_BOARDS", "2"}, {"ORVI_S812_SIM_JOURNAL", journal}}, "", 60.0);
        EXPECT_EQ(run.exitCode, 1) << run.output;
        EXPECT_NE(run.output.find(Format(" ERROR ===> the %s \"%s\" on line %d of %s is not a %s", bad.what, bad.value,
                                         bad.line, config.c_str(), bad.line == 1 ? "number" : "whole number")),
                  std::string::npos)
            << run.output;
        EXPECT_FALSE(fs::exists(station.root / "ORVI" / "CapturedFiles"));
        EXPECT_FALSE(fs::exists(station.root / "ORVI" / "ArchivedFiles"));
        EXPECT_FALSE(fs::exists(journal)) << test_support::ReadAll(journal);
    }
}

TEST(Grab812StartupTest, PromptsAskForWhatTheCommandLineLacks) {
    Station812 station(8);
    ASSERT_TRUE(station.made) << station.problem;
    // Only the configuration given: the five others asked in order; the answers end at the
    // base folder, which holds no ORVI folder's calibrations... so the version check ends it
    // only after all were asked. A 1.60 file ends it right after the prompts.
    station.WriteConfig(16, 1, 1.60, 0);
    test_support::ChildResult run = station.Run(false, {"Sensoray812_config.txt"}, {},
                                                "0\n301\n1\n0.01\n" + station.Base() + "\n", 60.0);
    EXPECT_EQ(run.exitCode, 1) << run.output;
    const char* prompts[] = {" Enter the archive flag (0=NONE, 1=COPY, 2=MOVE, -1=NoDetect): ",
                             " Enter the starting camera number: ", " Enter the number of detection processes: ",
                             " Enter the duration in +hours, or sun elevation in -degrees: ",
                             " Enter the ORVI directory location (without \\ORVI): "};
    size_t at = 0;
    for (const char* p : prompts) {
        size_t found = run.output.find(p, at);
        EXPECT_NE(found, std::string::npos) << p << "\n" << run.output;
        if (found != std::string::npos) at = found;
    }
    EXPECT_EQ(run.output.find("Enter the Sensoray 812 parameter config filename"), std::string::npos);
    // Nothing to answer: a clear end, not a hang.
    test_support::ChildResult none = station.Run(false, {}, {}, "", 60.0);
    EXPECT_EQ(none.exitCode, 79) << none.output;
}
