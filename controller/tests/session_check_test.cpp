/*
 * Tests for CheckFTPDetectInfo, the step that judges whether each camera of a captured session was
 * calibrated and tries to fix those that were not. The fixture registers the external programs the
 * check may start and writes the settings and session logs. It also provides helpers that lay out
 * FF files and an archived detection file with chosen CAL lines. Check sets the captured session
 * and camera list in the GUI state, calls CheckFTPDetectInfo and feeds it the scripted dialog
 * answers in order. Each test then asserts on the form's "Test" text, which programs started and
 * with what arguments, the files left in Cal and ArchivedFiles, and the order of log lines.
 */
#include <filesystem>
#include <set>

#include "platform/forms/message_dialogs.h"

#include "pipeline_fixture.h"

namespace fs = std::filesystem;
using orvigui::OrviGui;

namespace orvigui::testing {
namespace {

// The session folder name and the detection file name share the same timestamp; the detection file
// lives under ArchivedFiles, not CapturedFiles.
const char kSession[] = "2019_04_22_22_01_12";
const char kDetect[] = "FTPdetectinfo_0001_2019_04_22_22_01_12.txt";

class SessionCheck : public PipelineTest {
protected:
    // Each program is registered with no scripted actions, and tests re-register one when they
    // need it to write files or exit with a code.
    SessionCheck() {
        for (const char* program : {"binaudit", "spotterbatch", "ffsheet", "platetweak", "platefit", "platerefit",
                                    "platesky"}) {
            Program(program);
        }
        // The two ini values reach platerefit as its second and third arguments:
        // minimumStarCount=40 gives "40" and O-C 2.0 gives "2", while platetweak receives "2.0" as
        // written.
        station_.Write("OrviGUI.ini", "minimumStarCount=40\r\nO-C(arcmin)=2.0\r\n");
        // With ValidationLog.txt and AutoCalUpdate.log present, the check logs that bad-file
        // detection already ran and does not start binaudit; the last test removes both to take
        // the other path.
        station_.Write(std::string("CapturedFiles/") + kSession + "/ValidationLog.txt", "ok");
        station_.Write(std::string("CapturedFiles/") + kSession + "/AutoCalUpdate.log", "ok");
        // Cal must exist for the programs' written CAL files and for the .nudge rename.
        fs::create_directories(station_.Folder() / "Cal");
    }
    std::string Captured() const { return station_.Path() + "/CapturedFiles/" + kSession; }
    std::string Archived() const { return station_.Path() + "/ArchivedFiles/" + kSession; }
    std::string DetectFile() const { return Archived() + "/" + kDetect; }

    // A camera's FF files from 22:01:12 to 05:00:00 UT, and the detection file's CAL lines.
    void Camera(const std::string& camera) {
        station_.FF(kSession, camera, "20190422_220112_000_0000000");
        station_.FF(kSession, camera, "20190423_050000_000_0012345");
    }
    void DetectionFile(const std::vector<std::string>& calLines) {
        // The header count stays 000002 whatever the number of lines and is logged as "Archived
        // Detections :  000002"; each CAL name gets a dashed separator before it and one detection
        // line after it.
        std::string text = "Meteor Count = 000002\r\n-----\r\n";
        for (const std::string& line : calLines) text += "-------\r\n" + line + "\r\n001001 0001 0256 0025.00\r\n";
        station_.Write(std::string("ArchivedFiles/") + kSession + "/" + kDetect, text);
    }
    // cameras is captured by copy because the lambda may run after this call's default argument
    // has gone; the state is set before CheckFTPDetectInfo because the check reads the session and
    // cameras from it.
    int Check(const std::string& answers, const std::vector<std::string>& cameras = {"001001"}) {
        return Press(
            [&, cameras](OrviGui& gui) {
                gui.State().CapturedSession = Captured();
                gui.State().Cameralist = cameras;
                gui.CheckFTPDetectInfo();
            },
            answers);
    }
    // Per-camera results collect in the form's "Test" text, joined by CRLF.
    std::string Test() const { return gui_->Form().Text("Test"); }
};

// 01:00:00 on the 23rd lies inside the FF window, so the camera counts as calibrated with an empty
// answer script: no dialog, and neither binaudit nor platetweak is started.
TEST_F(SessionCheck, ACalibrationBetweenTheFirstAndLastFFFileIsCalibratedWithoutAQuestion) {
    Camera("001001");
    DetectionFile({"CAL_001001_20190423_010000_000.txt"});
    ASSERT_EQ(Check(""), 0);
    EXPECT_EQ(Test(), "Camera 001001 Calibrated");
    EXPECT_TRUE(Starts("binaudit").empty());
    EXPECT_TRUE(Starts("platetweak").empty());
    ExpectInOrder({"-------procedure CheckFTPDetectInfo-----------", "-----Detecting bad files already executed------",
                   "DetectInfoFile : " + DetectFile(), "Archived Detections :  000002",
                   "calSearch : CAL_001001", "Str_Line : CAL_001001_20190423_010000_000.txt",
                   "camera to Search  for binfiles: 001001", "First Bin file : FF_001001_20190422_220112_000_0000000.bin",
                   "DateString : 22/04/2019 22:01:12", "Last Bin file : FF_001001_20190423_050000_000_0012345.bin",
                   "Camera 001001 Calibrated", "checking result of calibration",
                   "StartDateTime : 2019/04/22 22:01:12", "CalDateTime : 2019/04/23 01:00:00"});
    EXPECT_EQ(gui_->State().CalLineList->size(), 1u);
}

// A CAL dated the 24th is after the last FF file: no result text is written and the thumbnails
// question is never asked.
TEST_F(SessionCheck, ACalibrationAfterTheLastFFFileGivesNeitherTextNorQuestion) {
    Camera("001001");
    DetectionFile({"CAL_001001_20190424_010000_000.txt"});
    ASSERT_EQ(Check(""), 0);
    EXPECT_EQ(Test(), "");
    EXPECT_EQ(Log().find("Show weather thumbnails"), std::string::npos);
}

TEST_F(SessionCheck, TwoUncalibratedCamerasBuildTheThumbnailsOnceAndOpenEachCamerasSheet) {
    // Real FF files and the real ffsheet: its sheets are named after camera and session.
    for (const char* camera : {"001001", "001002"}) {
        RealFF(std::string("CapturedFiles/") + kSession, std::string("FF_") + camera + "_20190422_220112_000_0000000.bin");
        RealFF(std::string("CapturedFiles/") + kSession, std::string("FF_") + camera + "_20190423_050000_000_0012345.bin");
    }
    // With the registered ffsheet removed, the sheets come from the real ffsheet the comment above
    // names, so their files can be checked.
    fs::remove(station_.Folder() / "ffsheet");
    // Both CAL lines are dated April 1, before the first FF file, so each camera takes the
    // "Calfile before Start!!!" path.
    DetectionFile({"CAL_001001_20190401_010000_000.txt", "CAL_001002_20190401_010000_000.txt"});
    // Per camera: thumbnails Yes, nudge No, manual No; then the second pass's two reports.
    ASSERT_EQ(Check("answer Yes\nanswer No\nanswer No\nanswer Yes\nanswer No\nanswer No\nanswer OK\nanswer OK\n",
                    {"001001", "001002"}),
              0);
    const std::string sheet1 = Captured() + "/Thumbnails001001_20190422_220112.bmp";
    const std::string sheet2 = Captured() + "/Thumbnails001002_20190422_220112.bmp";
    EXPECT_TRUE(fs::exists(sheet1)) << Log();
    EXPECT_TRUE(fs::exists(sheet2)) << Log();
    // The viewer is opened asynchronously, hence the wait; the two opens are compared as a set
    // because their order is not fixed.
    ASSERT_TRUE(WaitFor([&] { return Starts("xdg-open").size() == 2; }));
    std::set<std::string> opened{Starts("xdg-open")[0][0], Starts("xdg-open")[1][0]};
    EXPECT_EQ(opened, (std::set<std::string>{sheet1, sheet2}));
    EXPECT_EQ(Test(), "Camera 001001 NOT Calibrated\r\nCamera 001002 NOT Calibrated");
    ExpectInOrder({"Calfile before Start!!! ", "Camera 001001 NOT Calibrated", "Building ThumbNails",
                   "ParamString : " + Captured() + " 4 35", "ffsheet exitcode0",
                   "Thumbnails to display : " + sheet1, "Thumbnails to display : " + sheet2,
                   "Message box (Confirm) : Calibration failed for 001001(No calibration)",
                   "Message box (Confirm) : Calibration failed for 001002(No calibration)"});
    // Built once for both cameras.
    const std::string log = Log();
    // Equal first and last positions mean the line occurs once, since the in-order check above
    // already found it.
    EXPECT_EQ(log.find("Building ThumbNails"), log.rfind("Building ThumbNails")) << log;
    EXPECT_TRUE(Starts("platefit").empty());
}

// The nudge with flag 0, then a good update: the nudge's CAL file is superseded and renamed,
// the manual step is skipped (no stale Yes starts platefit), the calibrations are applied.
TEST_F(SessionCheck, AGoodNudgeAndUpdateSkipTheManualStepAndApply) {
    Camera("001001");
    DetectionFile({"CAL_001001_20190401_010000_000.txt"});
    const std::string cal = station_.Path() + "/Cal/";
    // The tab-separated actions append a flag-0 result line for camera 001001 to
    // NudgeCalUpdate.log and write a CAL file at 02:00.
    Program("platetweak", 0,
            "append\t" + Captured() + "/NudgeCalUpdate.log\tCamera 001001  0   45       1.20  FF  CAL\\n\nwrite\t" + cal +
                "CAL_001001_20190423_020000_000.txt\tnudge\nage\t" + cal + "CAL_001001_20190423_020000_000.txt\t60");
    // The update writes a later CAL at 03:00, which supersedes the nudge's file, so that file is
    // renamed with a .nudge suffix.
    Program("platerefit", 0, "write\t" + cal + "CAL_001001_20190423_030000_000.txt\tauto");
    // platesky writes a C-suffixed detection file whose contents replace the archived one.
    Program("platesky", 0,
            "write\t" + Archived() + "/FTPdetectinfo_0001_2019_04_22_22_01_12C.txt\tMeteor Count = 000002\\n"
            "CAL_001001_20190423_030000_000.txt\\n");
    // Answers: No to the thumbnails, Yes to the nudge; no further answer is needed because the
    // manual step is skipped.
    ASSERT_EQ(Check("answer No\nanswer Yes\n"), 0);
    EXPECT_EQ(Test(), "Camera 001001 Pre-Calibrated (NudgeUpdate)\r\nCamera 001001 did calibrate (AutoCalibration)");
    EXPECT_TRUE(Starts("platefit").empty());
    ASSERT_EQ(Starts("platerefit").size(), 1u);
    EXPECT_EQ(Starts("platerefit")[0],
              (std::vector<std::string>{"001001", "40", "2", station_.Path() + "/Cal", Captured()}));
    EXPECT_EQ(Starts("platetweak")[0], (std::vector<std::string>{"50", "2.0", station_.Path() + "/Cal"}));
    EXPECT_TRUE(fs::exists(cal + "CAL_001001_20190423_020000_000.txt.nudge"));
    EXPECT_TRUE(fs::exists(cal + "CAL_001001_20190423_030000_000.txt"));
    ASSERT_EQ(Starts("platesky").size(), 1u);
    EXPECT_EQ(Starts("platesky")[0], std::vector<std::string>{DetectFile()});
    EXPECT_NE(ReadFile(DetectFile()).find("CAL_001001_20190423_030000_000.txt"), std::string::npos);
    // The C file is gone while its CAL line is now in the archived file, so it was renamed over it
    // ("Renaming FTPDetectInfo").
    EXPECT_FALSE(fs::exists(Archived() + "/FTPdetectinfo_0001_2019_04_22_22_01_12C.txt"));
    ExpectInOrder({"executing NudgeUpdate", "Last Cal File after Nudge: CAL_001001_20190423_020000_000.txt",
                   "Last Cal File : CAL_001001_20190423_030000_000.txt",
                   "CAL_001001_20190423_020000_000.txt renamed to CAL_001001_20190423_020000_000.txt.nudge",
                   "Calibration ok, performing apply2DetectInfo", "Renaming FTPDetectInfo", "checking result of calibration"});
    EXPECT_EQ(Log().find("Perform manual calibration"), std::string::npos);
    EXPECT_EQ(Log().find("Calibration failed for"), std::string::npos);
}

// Flag 1: the camera is reported, the manual step is asked; its update fails, so the manual
// CAL file is kept under its own name and nothing is applied.
TEST_F(SessionCheck, AFailedNudgeAsksForTheManualStepAndAFailedUpdateRenamesNothing) {
    Camera("001001");
    DetectionFile({"CAL_001001_20190401_010000_000.txt"});
    const std::string cal = station_.Path() + "/Cal/";
    // Flag 1 in the appended line marks the nudge as failed for this camera.
    Program("platetweak", 0, "append\t" + Captured() + "/NudgeCalUpdate.log\tCamera 001001  1   3  9.00  FF  CAL\\n");
    Program("platefit", 0, "write\t" + cal + "CAL_001001_20190423_040000_000.txt\tman");
    // Exit code 1 from the update makes it "did not calibrate", so the manual CAL file is not
    // renamed and platesky never starts.
    Program("platerefit", 1);
    // Answers: No to the thumbnails, Yes to the nudge, Yes to the manual step, OK to the failure
    // report.
    ASSERT_EQ(Check("answer No\nanswer Yes\nanswer Yes\nanswer OK\n"), 0);
    EXPECT_EQ(Test(),
              "\r\nCamera 001001 NOT Calibrated (NudgeUpdate)\r\nCamera 001001 did not calibrate (AutoCalibration)"
              "\r\nCamera 001001 NOT Calibrated");
    ASSERT_EQ(Starts("platefit").size(), 1u);
    EXPECT_EQ(Starts("platefit")[0], (std::vector<std::string>{"001001", station_.Path() + "/Cal"}));
    EXPECT_TRUE(fs::exists(cal + "CAL_001001_20190423_040000_000.txt"));
    EXPECT_FALSE(fs::exists(cal + "CAL_001001_20190423_040000_000.txt.man"));
    EXPECT_TRUE(Starts("platesky").empty());
    ExpectInOrder({"Execute Manual Calibration", "platefit.exe exitcode0",
                   "Last Cal File after platefit: CAL_001001_20190423_040000_000.txt", "Calibration ExitCode : 1",
                   "ManCalfile : CAL_001001_20190423_040000_000.txt", "AutoCalfile : "});
}

// Only a line the nudge added for this camera counts: an old flag-0 line and a new line of
// another camera are not this run's result.
TEST_F(SessionCheck, StaleOrOtherCameraNudgeLinesDoNotCount) {
    Camera("001001");
    DetectionFile({"CAL_001001_20190401_010000_000.txt"});
    // This flag-0 line for 001001 is already in the log before the run, so it must not count as
    // the nudge's result.
    station_.Write(std::string("CapturedFiles/") + kSession + "/NudgeCalUpdate.log",
                   "Camera 001001  0   45  1.20  FF  CAL\r\n");
    // The run appends a line only for 001002, so 001001 has no line from this run and platerefit
    // is not started.
    Program("platetweak", 0, "append\t" + Captured() + "/NudgeCalUpdate.log\tCamera 001002  0   45  1.20  FF  CAL\\n");
    ASSERT_EQ(Check("answer No\nanswer Yes\nanswer No\nanswer OK\n"), 0);
    EXPECT_TRUE(Starts("platerefit").empty());
    EXPECT_EQ(Test(), "Camera 001001 NOT Calibrated");
    ExpectInOrder({"No NudgeCalUpdate line for camera 001001 from this run",
                   "Message box (Confirm) : Perform manual calibration 001001 ? (No calibration)"});
}

// A camera without its own CAL line is not judged by another camera's line.
TEST_F(SessionCheck, ACameraWithoutItsOwnLineEndsTheCheck) {
    Camera("001001");
    Camera("001002");
    DetectionFile({"CAL_001001_20190423_010000_000.txt"});
    // The one answer is OK to the report that ends the check.
    ASSERT_EQ(Check("answer OK\n", {"001001", "001002"}), 0);
    EXPECT_EQ(Test(), "Camera 001001 Calibrated");
    // After "CAL_001001" finds nothing for 001002, a second search with the shorter "CAL002"
    // prefix is also tried; when both fail, the check ends before judging calibration, though
    // 001001's result is already in the text.
    ExpectInOrder({"calSearch : CAL_001002", "Str_Line : ", "calSearch : CAL002",
                   "No detections in ArchivedFolder for camera 001002"});
    EXPECT_EQ(Log().find("checking result of calibration"), std::string::npos);
}

TEST_F(SessionCheck, WithoutValidationLogTheValidatorRunsAndAnAbortEndsTheCheck) {
    Camera("001001");
    DetectionFile({"CAL_001001_20190401_010000_000.txt"});
    // With both logs removed, binaudit runs on the captured folder and the missing AutoCalUpdate
    // is reported.
    fs::remove(station_.Folder() / "CapturedFiles" / kSession / "ValidationLog.txt");
    fs::remove(station_.Folder() / "CapturedFiles" / kSession / "AutoCalUpdate.log");
    // Answering Abort stores mrAbort in the state's Reply and stops the check before any CAL
    // search or platerefit.
    ASSERT_EQ(Check("answer Abort\n"), 0);
    ASSERT_EQ(Starts("binaudit").size(), 1u);
    EXPECT_EQ(Starts("binaudit")[0], std::vector<std::string>{Captured()});
    EXPECT_EQ(gui_->State().Reply, forms::mrAbort);
    EXPECT_TRUE(Starts("platerefit").empty());
    ExpectInOrder({"-----Detecting bad files------", "ExecuteFile : binaudit.exe", "ParamString : " + Captured(),
                   "No AutoCalUpdate found"});
    EXPECT_EQ(Log().find("calSearch"), std::string::npos);
}

}  // namespace
}  // namespace orvigui::testing
