#include <filesystem>

#include "calibration/platesky/tests/platesky_fixture.h"
#include "pipeline_fixture.h"
#include "base/clock.h"
#include "base/local_time.h"
#include "tests/support/station/station_files.h"

using common::detections::FTPMeteorRecord;

namespace fs = std::filesystem;

namespace orvigui::testing {
namespace {

const char kSession[] = "2019_04_22_22_01_12";
const char kDetect[] = "FTPdetectinfo_0001_2019_04_22_22_01_12.txt";

class ConfirmationStep : public PipelineTest {
protected:
    ConfirmationStep() {
        station_.FF(kSession, "001001", "20190422_220112_000_0000000");
        station_.Write(std::string("ArchivedFiles/") + kSession + "/" + kDetect, "Meteor Count = 000003\r\n");
    }
    std::string Confirmed() const { return station_.Path() + "/ConfirmedFiles/" + kSession; }
    int Confirm(const std::string& answers) {
        return Press(
            [&](OrviGui& gui) {
                gui.State().Str_Session = kSession;
                gui.State().CapturedSession = station_.Path() + "/CapturedFiles/" + kSession;
                gui.State().DetectInfoFile = station_.Path() + "/ArchivedFiles/" + kSession + "/" + kDetect;
                gui.State().Cameralist = {"001001", "001002"};
                gui.State().CalLineList.emplace();
                gui.Confirmation();
            },
            answers);
    }
    // A real night for the real trackvet: one track of each camera (camera 1002's CAL file named
    // in the old three-digit form), trackvet's script accepting both. Returns the CAL file name.
    std::string RealNight() {
        const std::string captured = station_.Path() + "/CapturedFiles/" + kSession + "/";
        const std::string cal = station_.Path() + "/Cal/";
        fs::create_directories(cal);
        platesky_test::WriteSites(cal, {1001, 1002}, 45.0, 75.0);
        const std::string calName =
            platesky_test::WriteCal(cal, *platesky_test::Plate(1001, {2019, 4, 23, 1, 0, 0, 0}, 1, 25.0));
        EXPECT_EQ(calName, "CAL_001001_20190423_010000_000.txt");
        // The shower calendar trackvet reads in its working folder, the station folder.
        station_.Write("IMOcalendar.txt", station_maker::ShowerCalendarText(
                                              {"LYR 04/14 04/30 32.32 271.0 34.0 1.1 0.0 3.0 49.0 2.1 18.0 105.0 85.0"}));
        std::vector<std::unique_ptr<FTPMeteorRecord>> tracks;
        std::vector<const FTPMeteorRecord*> pointers;
        for (const auto& [camera, calLine] :
             {std::pair{1001, calName}, std::pair{1002, std::string("CAL002_20190423_010000_000.txt")}}) {
            char ff[64];
            std::snprintf(ff, sizeof ff, "FF_%06d_20190422_221000_000_0000000.bin", camera);
            RealFF(std::string("CapturedFiles/") + kSession, ff, 240, 320);
            tracks.push_back(
                platesky_test::Track(camera, {2019, 4, 22, 22, 10, 0, 0}, static_cast<int>(tracks.size()) + 1));
            tracks.back()->ffName = ff;
            tracks.back()->calName = calLine;
            for (int k = 0; k < 5; ++k) platesky_test::AddPoint(*tracks.back(), 1.0 + k, 100.0 + 8 * k, 120.0 - 4 * k);
            pointers.push_back(tracks.back().get());
        }
        platesky_test::WriteDetections(Archived(), captured, cal, pointers);
        station_.Write("trackvet.script", "key ENTER\nkey ENTER\n");
        Set("ORVI_INPUT_SCRIPT_trackvet", (station_.Folder() / "trackvet.script").string());
        return calName;
    }
    std::string Archived() const { return station_.Path() + "/ArchivedFiles/" + kSession + "/" + kDetect; }
};

// The real trackvet on a real night: one track of each camera, both accepted.
TEST_F(ConfirmationStep, TrackvetsFolderGivesTheCountTheNotesAndTheCalLines) {
    const std::string calName = RealNight();
    ASSERT_EQ(Confirm("answer Two meteors, one bright\n"), 0);
    EXPECT_EQ(gui_->Form().Text("ConfirmedDetections"), "Confirmed Detections :  000002") << Log();
    // trackvet's notes file, the operator's notes after what it wrote there.
    const std::string notes = ReadFile(Confirmed() + "/User_Notables_0001_2019_04_22_22_01_12.txt");
    EXPECT_GE(notes.size(), std::string("Two meteors, one bright\r\n").size()) << Log();
    EXPECT_EQ(notes.substr(notes.size() - 25), "Two meteors, one bright\r\n") << notes;
    EXPECT_EQ(*gui_->State().CalLineList, (std::vector<std::string>{calName}));
    EXPECT_TRUE(fs::exists(Confirmed() + "/FF_001001_20190422_221000_000_0000000.bin"));
    ExpectInOrder({"-------procedure Confirmation-----------", "ParamString : " + Archived(), "Start trackvet.exe",
                   "trackvet terminated", "trackvet exitcode0", "ConfirmedDetectInfo : " + Confirmed() + "/" + kDetect,
                   "User_Notables  : ", "User_Notables exitcode0"});
}

// The Confirmation button right after start-up: the results are found beside the detection
// file the operator chose, where trackvet wrote them, and their count is shown.
TEST_F(ConfirmationStep, TheButtonFindsTheResultsOfTheFileItRanOn) {
    RealNight();
    ASSERT_EQ(Press([](OrviGui& gui) { gui.ConfirmationExeClick(); }, "answer " + Archived() + "\n"), 0);
    EXPECT_EQ(gui_->Form().Text("ConfirmedDetections"), "Confirmed Detections :  000002") << Log();
    EXPECT_EQ(gui_->Form().Text("DetectInfoLabel"), "ConfirmedDetectInfo : " + Confirmed() + "/" + kDetect);
    EXPECT_EQ(Log().find("Message box"), std::string::npos) << Log();
    ExpectInOrder({"---------ConfirmationExeClick------------", "Manual selecting DetectInfo File : " + Archived(),
                   "trackvet.exe exitcode : 0", "ConfirmedDetectInfo : " + Confirmed() + "/" + kDetect});
}

// No confirmed detection file (trackvet ended well but wrote none): said and shown, the count
// skipped, and no confirmed folder made for a notes file, which would make the session pass for
// a confirmed one; the session goes on to its packaging with the archived detection file.
TEST_F(ConfirmationStep, NoConfirmedFileIsReportedAndNoConfirmedFolderAppears) {
    Program("trackvet", 0);
    ASSERT_EQ(Confirm("answer OK\n"), 0);
    EXPECT_FALSE(fs::exists(Confirmed())) << Log();
    ExpectInOrder({"Start trackvet.exe", "trackvet terminated", "trackvet exitcode0",
                   "Message box (Error) : No confirmed detection file in " + Confirmed(),
                   "No User_Notables file made: no confirmed detection file in " + Confirmed()});
    EXPECT_EQ(Log().find("User_Notables exitcode"), std::string::npos) << Log();
}

// The real trackvet refuses the archive's file, which holds no header (exit code 1): the review
// did not end, which the step says, and it makes nothing for the session.
TEST_F(ConfirmationStep, ATrackvetThatStopsAtItsStartEndsTheStep) {
    ASSERT_EQ(Confirm("answer OK\n"), 0);
    EXPECT_FALSE(fs::exists(Confirmed())) << Log();
    ExpectInOrder({"trackvet exitcode1", std::string("Message box (Error) : trackvet ended with exit code 1 (it stopped "
                                                     "at its start): the review of ") + kSession + " did not end."});
    EXPECT_EQ(Log().find("User_Notables"), std::string::npos) << Log();
    EXPECT_EQ(gui_->Form().Text("ProgramStatus"), std::string("Review not ended : ") + kSession + " (trackvet exit code 1)");
}

// The outside viewer (found by its bare name) confirmed nothing: the seven-line file, made in
// a confirmed folder that did not exist.
TEST_F(ConfirmationStep, TheViewerWithNothingConfirmedWritesTheNoDetectionsFile) {
    Set("TZ", "UTC");
    tzset();
    os::ConfigureClock(static_cast<double>(os::UnixSecondsFromLocal(2019, 4, 23, 7, 5, 0)) -
                           static_cast<double>(os::UnixMillisecondsUTC() / 1000),
                       1.0);
    station_.Write("OrviGUI.ini", "ConfirmationProgram=Kolvar_inspect\r\n");
    Program("Kolvar_inspect", 0);
    const int code = Confirm("answer Yes\nanswer none\n");
    os::ConfigureClock(0.0, 1.0);
    ASSERT_EQ(code, 0);
    ASSERT_EQ(Starts("Kolvar_inspect").size(), 1u);
    EXPECT_EQ(Starts("Kolvar_inspect")[0],
              (std::vector<std::string>{"-c", station_.Path() + "/ArchivedFiles/" + kSession}));
    const std::string text = ReadFile(Confirmed() + "/" + kDetect);
    const std::string rule(53, '-');
    ASSERT_GT(text.size(), 60u);
    EXPECT_EQ(text.substr(0, 22 + 55), "Meteor Count = 00000\r\n" + rule + "\r\n");
    EXPECT_EQ(text.find("Created by OrviGUI on Tue Apr 23 07:0"), 22u + 55u) << text;
    EXPECT_NE(text.find(" 2019\r\n" + rule + "\r\nFF  folder = " + Confirmed() + "\r\nCAL folder = " + station_.Path() +
                        "/Cal/\r\n" + rule + "\r\n"),
              std::string::npos)
        << text;
    EXPECT_EQ(gui_->Form().Text("ConfirmedDetections"), "Confirmed Detections :  00000");
}

}  // namespace
}  // namespace orvigui::testing
