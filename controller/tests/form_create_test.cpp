/*
 * Checks what FormCreate makes of a station folder at start-up: the selected session, the camera
 * list, the form's labels and the lines it logs. Each StartCase entry builds a station through its
 * make function from a different mix of FF files, OrviGUI.ini and DonglesConfig.txt. One
 * parameterised test runs FormCreate on each entry and compares the results. The fixture sends
 * forms logging to the station log and, afterwards, clears that sink and the log file name so no
 * case writes into another's log. The plain tests cover the detection labels, a malformed ini
 * number and a station folder not named ORVI.
 */
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

#include "controller/orvi_gui.h"
#include "lib/station/log.h"
#include "platform/forms/forms_log.h"
#include "platform/kit/input_script.h"
#include "station_fixture.h"

using orvigui::testing::Station;

namespace {

const char kSession[] = "2019_04_22_22_01_12";

// Builds DonglesConfig text with one ordinal line per camera, device index i and camera number;
// {1002, 1001} gives "1st ... = 0, 1002, 50, 50" and "2nd ... = 1, 1001, 50, 50". The ordinal
// table has eight entries, so at most eight cameras fit.
std::string DongleLines(const std::vector<int>& cameras) {
    const char* k[] = {"1st", "2nd", "3rd", "4th", "5th", "6th", "7th", "8th"};
    std::string text = "Frame rate = 30\r\n";
    for (size_t i = 0; i < cameras.size(); ++i) {
        text += std::string(k[i]) + " PC assigned device, camera, brightness, contrast = " + std::to_string(i) + ", " +
                std::to_string(cameras[i]) + ", 50, 50\r\n";
    }
    return text;
}

struct StartCase {
    const char* name;
    std::function<void(const Station&)> make;
    std::string session;                  // selected session ("" for none)
    std::vector<std::string> cameras;     // Cameralist after FormCreate
    std::string cameraLabel;              // the Orvinumber label
    std::vector<std::string> logLines;    // lines the log must hold
};

// Makes gtest print a case by its name instead of its bytes.
void PrintTo(const StartCase& c, std::ostream* out) { *out << c.name; }

class FormCreateCases : public ::testing::TestWithParam<StartCase> {
protected:
    void SetUp() override {
        // No input script is active, so FormCreate runs without scripted answers.
        kit::SetActiveInputScript(nullptr);
        forms::SetFormsLog([](const std::string& line) { station::WriteLogLine(line); });
    }
    void TearDown() override {
        // Clearing both after each case keeps the next case's station from receiving this one's
        // log lines.
        forms::SetFormsLog({});
        station::SetLogFileName("");
    }
};

TEST_P(FormCreateCases, ListsSessionsAndCameras) {
    const StartCase& c = GetParam();
    Station station(c.name);
    c.make(station);
    orvigui::OrviGui gui(station.Path());
    gui.FormCreate();
    EXPECT_EQ(gui.State().Str_Session, c.session);
    EXPECT_EQ(gui.State().Cameralist, c.cameras);
    EXPECT_EQ(gui.Form().Text("Orvinumber"), c.cameraLabel);
    EXPECT_EQ(gui.Form().Text("OrviDir"), "OrviDir : " + station.Path());
    std::string log = station.Log();
    EXPECT_NE(log.find("-------procedure FormCreate-----------\r\n"), std::string::npos);
    // Each expected line need only appear somewhere in the log; on failure the whole log is
    // printed.
    for (const std::string& line : c.logLines) EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
}

INSTANTIATE_TEST_SUITE_P(
    Table, FormCreateCases,
    ::testing::Values(
        StartCase{"SessionsMadeInReverseOrder",
                  [](const Station& s) {
                      // The later session is made first; the expected choice is 2019_04_21, the
                      // name that sorts first, not the one made last.
                      s.FF("2019_04_22_22_01_12", "001001", "20190422_220112_000_0000000");
                      s.FF("2019_04_21_22_01_12", "001001", "20190421_220112_000_0000000");
                  },
                  "2019_04_21_22_01_12",
                  {"001001"},
                  "Cameralist : 001001",
                  {"Selected Session : 2019_04_21_22_01_12", "Str_Session : 2019_04_21_22_01_12",
                   "SessionList at start"}},
        StartCase{"ThreeCamerasFromFFfiles",
                  [](const Station& s) {
                      // Cameras made out of order and 001001 twice must come out sorted and once
                      // each; the "- Copy" FF and the junk .bin add no camera.
                      s.FF(kSession, "001003", "20190422_220112_000_0000000");
                      s.FF(kSession, "001001", "20190422_220112_000_0000000");
                      s.FF(kSession, "001002", "20190422_220112_000_0000000");
                      s.FF(kSession, "001001", "20190422_220122_000_0000256");
                      // Listed by the mask but no FF file: a copy renamed by hand, a cut name.
                      s.FF(kSession, "001009", "20190422_220112_000_0000000 - Copy");
                      s.Write("CapturedFiles/" + std::string(kSession) + "/FF_0010x8_junk.bin", "ff");
                  },
                  kSession,
                  {"001001", "001002", "001003"},
                  "Cameralist : 001001 001002 001003",
                  {}},
        StartCase{"NoFFfileFirstCameraNumber",
                  [](const Station& s) {
                      s.Session(kSession);
                      // With no FF files the list comes from 1st_Camera_number, padded to six
                      // digits as 001001, while the label says nothing was captured.
                      s.Write("OrviGUI.ini", "CaptureProgram=grab2255.exe\n1st_Camera_number=1001\n");
                  },
                  kSession,
                  {"001001"},
                  "Cameralist : Nothing Captured !",
                  {"1st_Camera_number=1001", "Int_OrviNumber=1001"}},
        StartCase{"CameraListAndFirstNumberNameOneCameraOnce",
                  [](const Station& s) {
                      s.Session(kSession);
                      // The expected list holds only 001001: with 1st_Camera_number present, 1002
                      // from cameralist is not listed.
                      s.Write("OrviGUI.ini", "cameralist=1001 1002\r\n1st_Camera_number=1001\r\n");
                  },
                  kSession,
                  {"001001"},
                  "Cameralist : Nothing Captured !",
                  {"cameralist=1001 1002"}},
        StartCase{"ShortCameraListEntryPaddedToSix",
                  [](const Station& s) { s.Write("OrviGUI.ini", "cameralist=0005\r\n"); },
                  "",
                  {"000005"},
                  "",
                  {"No sessions available"}},
        StartCase{"DonglesWithTwoCamerasAndSixUnused",
                  [](const Station& s) {
                      s.Session(kSession);
                      s.Write("OrviGUI.ini", "CaptureProgram=grabusb.exe\n");
                      // Six devices carry -99 and add no camera, though each is still logged, up
                      // to the 8th.
                      s.Write("DonglesConfig.txt", DongleLines({1001, 1002, -99, -99, -99, -99, -99, -99}));
                  },
                  kSession,
                  {"001001", "001002"},
                  "Cameralist : Nothing Captured !",
                  {"DonglesConfig 1st device : 1st PC assigned device, camera, brightness, contrast = 0, 1001, 50, 50",
                   "1st orvinumber in DonglesConfig : 1001", "8th orvinumber in DonglesConfig : -99"}},
        StartCase{"TwoDeviceLinesOnlyListNoCameraTwice",
                  [](const Station& s) {
                      s.Session(kSession);
                      s.Write("OrviGUI.ini", "CaptureProgram=grabusb.exe\n");
                      // Devices list 1002 before 1001, yet the result is sorted; the missing 3rd
                      // device logs an empty line.
                      s.Write("DonglesConfig.txt", DongleLines({1002, 1001}));
                  },
                  kSession,
                  {"001001", "001002"},
                  "Cameralist : Nothing Captured !",
                  {"DonglesConfig 3rd device : \r\n"}},
        StartCase{"NegativeDeviceCameraIsSkipped",
                  [](const Station& s) {
                      s.Write("OrviGUI.ini", "x=1\n");
                      // The ini names no capture program, yet DonglesConfig is read: -1 is logged
                      // as skipped and -99 adds nothing, leaving 001003.
                      s.Write("DonglesConfig.txt", DongleLines({-1, 1003, -99}));
                  },
                  "",
                  {"001003"},
                  "",
                  {"1st camera -1 skipped"}},
        StartCase{"MergedFileBesideSubsetFiles",
                  [](const Station& s) {
                      s.FF(kSession, "001001", "20190422_220112_000_0000000");
                      std::string archive = std::string("ArchivedFiles/") + kSession + "/";
                      // The merged file's count, 000012, is the one shown; the subset files are
                      // only listed in the log.
                      s.Write(archive + "FTPdetectinfo_001001001003_2019_04_22_22_01_12.txt",
                              "Meteor Count = 000012\r\n-----\r\n");
                      s.Write(archive + "FTPdetectinfo_Subset01_001001.txt", "Meteor Count = 000007\r\n");
                      s.Write(archive + "FTPdetectinfo_Subset02_001001.txt", "Meteor Count = 000005\r\n");
                  },
                  kSession,
                  {"001001"},
                  "Cameralist : 001001",
                  {"FTPdetectinfo_Subset02_001001.txt\r\n",
                   "DetectInfoFile : /", "FTPdetectinfo_001001001003_2019_04_22_22_01_12.txt\r\n",
                   "Archived Detections :  000012\r\n"}}),
    [](const ::testing::TestParamInfo<StartCase>& info) { return std::string(info.param.name); });

TEST(FormCreate, DetectionLabelsOfAMergedFile) {
    kit::SetActiveInputScript(nullptr);
    Station station("labels");
    station.FF(kSession, "001001", "20190422_220112_000_0000000");
    station.Write(std::string("ArchivedFiles/") + kSession + "/FTPdetectinfo_001001001001_2019_04_22_22_01_12.txt",
                  "Meteor Count = 000003\r\n");
    orvigui::OrviGui gui(station.Path());
    gui.FormCreate();
    EXPECT_EQ(gui.Form().Text("ArchivedDetections"), "Archived Detections :  000003");
    EXPECT_EQ(gui.Form().Text("ConfirmedDetections"), "Confirmed Detections : No Confirmation executed");
    EXPECT_EQ(gui.Form().Text("DetectInfoLabel"),
              "DetectInfoFile : " + station.Path() + "/ArchivedFiles/" + kSession +
                  "/FTPdetectinfo_001001001001_2019_04_22_22_01_12.txt");
    EXPECT_EQ(gui.State().CapturedSession, station.Path() + "/CapturedFiles/" + kSession);
    // These tests use no fixture, so each clears the log file name itself.
    station::SetLogFileName("");
}

TEST(FormCreate, NonNumberIsAnErrorNamingFileKeyAndLine) {
    kit::SetActiveInputScript(nullptr);
    Station station("nonnumber");
    station.Session(kSession);
    // The bad value sits on the file's second line, which the error must name along with its key.
    station.Write("OrviGUI.ini", "a=1\r\n1st_Camera_number=10x1\r\n");
    orvigui::OrviGui gui(station.Path());
    try {
        gui.FormCreate();
        FAIL() << "no error";
    } catch (const std::runtime_error& e) {
        std::string message = e.what();
        EXPECT_NE(message.find(station.Path() + "/OrviGUI.ini line 2"), std::string::npos) << message;
        EXPECT_NE(message.find("1st_Camera_number="), std::string::npos) << message;
    }
    station::SetLogFileName("");
}

TEST(FormCreate, StationFolderNotNamedOrviIsReported) {
    kit::SetActiveInputScript(nullptr);
    Station station("notorvi");
    // The station folder is named STATION; every file in its logs folder is read, since the log's
    // own name is not known here.
    std::filesystem::path other = station.Root() / "STATION";
    std::filesystem::create_directories(other / "logs");
    std::ofstream(other / "OrviGUI.ini") << "1st_Camera_number=1001\n";
    orvigui::OrviGui gui(other.string());
    gui.FormCreate();
    std::string log;
    for (const auto& entry : std::filesystem::directory_iterator(other / "logs")) {
        log += orvigui::testing::ReadFile(entry.path());
    }
    EXPECT_NE(log.find("is not named ORVI"), std::string::npos) << log;
    station::SetLogFileName("");
}

}  // namespace
