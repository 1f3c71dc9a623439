#include <filesystem>

#include "pipeline_fixture.h"
#include "platform/os/clock.h"
#include "platform/os/local_time.h"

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
};

TEST_F(ConfirmationStep, TrackvetsFolderGivesTheCountTheNotesAndTheCalLines) {
    Program("trackvet", 0,
            "mkdir\t" + Confirmed() + "\nwrite\t" + Confirmed() + "/" + kDetect +
                "\tMeteor Count = 000002\\nCAL_001001_20190423_010000_000.txt\\nCAL002_20190423_010000_000.txt\\n");
    ASSERT_EQ(Confirm("answer Two meteors, one bright\n"), 0);
    ASSERT_EQ(Starts("trackvet").size(), 1u);
    EXPECT_EQ(Starts("trackvet")[0], std::vector<std::string>{station_.Path() + "/ArchivedFiles/" + kSession + "/" + kDetect});
    EXPECT_EQ(gui_->Form().Text("ConfirmedDetections"), "Confirmed Detections :  000002");
    EXPECT_EQ(ReadFile(Confirmed() + "/User_Notables_001001001002_" + kSession + ".txt"), "Two meteors, one bright\r\n");
    EXPECT_EQ(*gui_->State().CalLineList, (std::vector<std::string>{"CAL_001001_20190423_010000_000.txt"}));
    ExpectInOrder({"-------procedure Confirmation-----------", "Start trackvet.exe", "trackvet terminated",
                   "trackvet exitcode0", "ConfirmedDetectInfo : " + Confirmed() + "/" + kDetect, "User_Notables  : ",
                   "User_Notables exitcode0"});
}

// No confirmed detection file: said and shown, the count skipped, the notes still opened.
TEST_F(ConfirmationStep, NoConfirmedFileIsReportedAndTheNotesStillOpen) {
    Program("trackvet", 0);
    ASSERT_EQ(Confirm("answer OK\nanswer cloudy\n"), 0);
    EXPECT_EQ(ReadFile(Confirmed() + "/User_Notables_001001001002_" + kSession + ".txt"), "cloudy\r\n");
    ExpectInOrder({"Message box (Error) : No confirmed detection file in " + Confirmed(), "User_Notables exitcode0"});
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
