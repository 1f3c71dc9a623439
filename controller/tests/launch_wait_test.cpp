/*
 * Checks how OrviGui behaves while Launch waits for a child program. Presses made by the input
 * script during the wait are refused and logged, and a close during the wait ends the button's
 * handler while the child runs on to its own end. The fixture points ORVI_RECORDER_LOG at
 * records.txt, where the start and end lines of SkyPlot runs are found, and Count tallies them.
 * The destructor undoes every global the constructor and the tests set (the input script, the
 * environment variables, the forms log and the log file name), so one test leaves nothing behind
 * for the next.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "controller/orvi_gui.h"
#include "lib/station/log.h"
#include "platform/forms/forms_log.h"
#include "platform/kit/input_script.h"
#include "station_fixture.h"

using orvigui::testing::ReadFile;
using orvigui::testing::Station;
using orvigui::testing::WaitFor;

namespace {

class LaunchWaitTest : public ::testing::Test {
protected:
    LaunchWaitTest() : station_("wait") {
        station_.FF("2019_04_22_22_01_12", "001001", "20190422_220112_000_0000000");
        station_.Program("SkyPlot");
        records_ = station_.Root() / "records.txt";
        setenv("ORVI_RECORDER_LOG", records_.c_str(), 1);
        // Forms lines go into the station log, which is where the refusals the tests look for are
        // found.
        forms::SetFormsLog([](const std::string& line) { station::WriteLogLine(line); });
    }
    ~LaunchWaitTest() override {
        kit::SetActiveInputScript(nullptr);
        unsetenv("ORVI_RECORDER_LOG");
        unsetenv("ORVI_RECORDER_SkyPlot");
        forms::SetFormsLog({});
        station::SetLogFileName("");
    }
    static void Script(const std::string& text) {
        kit::InputScript script = kit::InputScript::Parse(text, "wait.script");
        kit::SetActiveInputScript(&script);
    }
    int Count(const std::string& text) const {
        std::string all = ReadFile(records_);
        int n = 0;
        // Searching again from at + 1, rather than from past the match, also counts occurrences
        // that overlap.
        for (size_t at = all.find(text); at != std::string::npos; at = all.find(text, at + 1)) ++n;
        return n;
    }

    Station station_;
    std::filesystem::path records_;
};

TEST_F(LaunchWaitTest, APressDuringAWaitIsRefusedAndTheWaitGoesOn) {
    setenv("ORVI_RECORDER_SkyPlot", "0 500", 1);
    orvigui::OrviGui gui(station_.Path());
    bool after = false;
    gui.Form().SetHandler("SkyPlot", [&] {
        gui.Launch("SkyPlot.exe", station::LaunchArguments(), "SkyPlot.exe");
        after = true;
        gui.Form().Close();  // the presses below were all taken during the wait
    });
    Script("press ManualMode\npress Sky Plot\npress 1 session\npress ManualMode\n");
    EXPECT_EQ(gui.Run(), 0);
    EXPECT_TRUE(after);
    EXPECT_EQ(gui.State().ExitCode, 0);
    // There is one start and one end with exit code 0: the refused presses started no second
    // SkyPlot, and Launch returned only after the child had ended.
    EXPECT_EQ(Count("start\tSkyPlot"), 1);
    EXPECT_EQ(Count("end\tSkyPlot\t0"), 1);
    std::string log = station_.Log();
    EXPECT_NE(log.find("Press 1 session refused: SkyPlot is running"), std::string::npos) << log;
    EXPECT_NE(log.find("Press ManualMode refused: SkyPlot is running"), std::string::npos) << log;
}

TEST_F(LaunchWaitTest, ACloseDuringAWaitEndsTheChainAndTheChildRunsOn) {
    setenv("ORVI_RECORDER_SkyPlot", "0 1500", 1);
    orvigui::OrviGui gui(station_.Path());
    bool after = false;
    gui.Form().SetHandler("SkyPlot", [&] {
        gui.Launch("SkyPlot.exe", station::LaunchArguments(), "SkyPlot.exe");
        after = true;
        gui.Launch("SkyPlot.exe", station::LaunchArguments(), "SkyPlot.exe");
    });
    Script("press ManualMode\npress Sky Plot\nclose\n");
    EXPECT_EQ(gui.Run(), 0);
    // The close during the first Launch's wait ends the handler, so neither the flag nor the
    // second Launch is reached; this is also why only one start is counted below.
    EXPECT_FALSE(after);
    EXPECT_EQ(Count("end\tSkyPlot"), 0) << "the window closed before the child ended";
    EXPECT_TRUE(WaitFor([&] { return Count("end\tSkyPlot\t0") == 1; })) << "the child runs on and ends by itself";
    EXPECT_EQ(Count("start\tSkyPlot"), 1);
    std::string log = station_.Log();
    EXPECT_NE(log.find("Window closed while SkyPlot waits"), std::string::npos) << log;
    EXPECT_NE(log.find("SkyPlot stopped: the window was closed"), std::string::npos) << log;
}

}  // namespace
