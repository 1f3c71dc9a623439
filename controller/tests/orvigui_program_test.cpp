#include <gtest/gtest.h>

#include <filesystem>

#include "station_fixture.h"

namespace fs = std::filesystem;
using orvigui::testing::DumpOf;
using orvigui::testing::ReadFile;
using orvigui::testing::RunOrviGui;
using orvigui::testing::Station;

namespace {

const char kSession[] = "2019_04_22_22_01_12";

TEST(OrviGuiProgram, ShowsTheSessionAndCamerasAtStartAndManualModeOnPress) {
    Station station("pictures");
    for (const char* camera : {"001003", "001001", "001002"}) station.FF(kSession, camera, "20190422_220112_000_0000000");
    fs::path shots = station.Root() / "shots";
    std::optional<int> code =
        RunOrviGui(station, "save start\npress ManualMode\nsave manual\npress ManualMode\nsave hidden\nclose\n", shots);
    ASSERT_TRUE(code.has_value());
    EXPECT_EQ(*code, 0) << ReadFile(station.Root() / "stdout.txt") << ReadFile(station.Root() / "stderr.txt");
    std::string start = ReadFile(shots / "start.txt");
    EXPECT_EQ(start.substr(0, start.find('\r')), "form\t1\t1\tOrvi GUI 1.0");
    EXPECT_EQ(DumpOf(start, "Session")->text, std::string("Selected Session : ") + kSession);
    EXPECT_EQ(DumpOf(start, "Orvinumber")->text, "Cameralist : 001001 001002 001003");
    EXPECT_EQ(DumpOf(start, "OrviDir")->text, "OrviDir : " + station.Path());
    for (const char* hidden : {"ProgressBar1", "AbProgressBar1", "Label3", "ManualMode"}) {
        ASSERT_TRUE(DumpOf(start, hidden)) << hidden;
        EXPECT_FALSE(DumpOf(start, hidden)->visible) << hidden;
    }
    EXPECT_EQ(DumpOf(start, "ArchiveZip")->text, " Archive Old Sessions");
    EXPECT_EQ(DumpOf(start, "oneSession")->text, "1 session");
    EXPECT_TRUE(DumpOf(ReadFile(shots / "manual.txt"), "ManualMode")->visible);
    EXPECT_FALSE(DumpOf(ReadFile(shots / "hidden.txt"), "ManualMode")->visible);
    EXPECT_GT(fs::file_size(shots / "start.png"), 1000u);
    EXPECT_GT(fs::file_size(shots / "manual.png"), 1000u);
    std::string log = station.Log();
    EXPECT_EQ(log.rfind("//----------------------------------------------------------------------------//\r\n", 0), 0u);
    EXPECT_NE(log.find(": -------procedure FormCreate-----------\r\n"), std::string::npos);
    EXPECT_NE(log.find(std::string(": Selected Session : ") + kSession + "\r\n"), std::string::npos);
}

TEST(OrviGuiProgram, CrLfSettingsGiveTheStationCamera) {
    Station station("crlf");
    station.Session(kSession);
    station.Write("OrviGUI.ini", "CaptureProgram=grab2255.exe\r\n1st_Camera_number=1001\r\n");
    fs::path shots = station.Root() / "shots";
    ASSERT_EQ(RunOrviGui(station, "save start\nclose\n", shots), 0);
    EXPECT_EQ(DumpOf(ReadFile(shots / "start.txt"), "Orvinumber")->text, "Cameralist : Nothing Captured !");
    std::string log = station.Log();
    EXPECT_NE(log.find(": Int_OrviNumber=1001\r\n"), std::string::npos) << log;
}

TEST(OrviGuiProgram, ANonNumberIsShownInAnErrorBoxAndTheWindowGoesOn) {
    Station station("nonnumber");
    station.Session(kSession);
    station.Write("OrviGUI.ini", "1st_Camera_number=10O1\r\n");
    fs::path shots = station.Root() / "shots";
    ASSERT_EQ(RunOrviGui(station, "answer OK\npress ManualMode\nsave after\nclose\n", shots), 0);
    EXPECT_TRUE(DumpOf(ReadFile(shots / "after.txt"), "ManualMode")->visible);
    std::string log = station.Log();
    std::string message = station.Path() + "/OrviGUI.ini line 1: the value of 1st_Camera_number= \"10O1\"";
    EXPECT_NE(log.find("Exception in FormCreate : " + message), std::string::npos) << log;
    EXPECT_NE(log.find("Message box (Error) : " + message), std::string::npos) << log;
}

TEST(OrviGuiProgram, AScriptThatRunsOutFailsTheRun) {
    Station station("runout");
    station.Session(kSession);
    station.Write("OrviGUI.ini", "1st_Camera_number=1001\r\n");
    EXPECT_EQ(RunOrviGui(station, "save start\n", station.Root() / "shots"), 97);
}

}  // namespace
