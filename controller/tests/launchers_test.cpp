/*
 * Tests the buttons that start one external program, through PipelineTest. Program readies a
 * program of that name that ends with the given exit code. Press runs a button with scripted
 * answers, Starts lists the argument lists each program was started with, and ExpectInOrder checks
 * the log. Together they pin down the command lines built from OrviGUI.ini and the answers, the
 * status line and log text for each exit code, the refusals when a session's folders are gone, and
 * the fallback to a packaged session in SubmissionFiles.
 */
#include <filesystem>
#include <functional>

#include "pipeline_fixture.h"
#include "tests/servers/local_servers.h"
#include "tests/support/files.h"
#include "tests/support/temp_folder.h"

namespace fs = std::filesystem;

namespace orvigui::testing {
namespace {

class Launchers : public PipelineTest {
protected:
    // The station root as a string; the capture programs receive it as their last argument.
    std::string Base() const { return station_.Root().string(); }
};

TEST_F(Launchers, CaptureProgramWithABlankInItsNameGetsItsTableRowAndItsExitText) {
    // The blank in "grab 812.exe" is dropped from the name that is started (grab812). The
    // #-prefixed detect_processes line is still read and gives the "3" below.
    station_.Write("OrviGUI.ini",
                   "archive_flag=1\r\n#detect_processes=3\r\nCaptureProgram=grab 812.exe\r\n1st_Camera_number=000301\r\n");
    Program("grab812", 44);
    // The first duration, 0, is not taken and the box asks again; -6 is the answer that is passed
    // on.
    ASSERT_EQ(Press([](OrviGui& gui) { gui.CaptureAndDetectClick(); }, "answer 0\nanswer -6\n"), 0);
    ASSERT_EQ(Starts("grab812").size(), 1u);
    // The arguments, in order: the Sensoray812 config file, archive_flag, the camera, the detect
    // process count, the duration and the station root.
    EXPECT_EQ(Starts("grab812")[0],
              (std::vector<std::string>{"Sensoray812_config.txt", "1", "000301", "3", "-6", Base()}));
    // For grab812 the status carries only the bare code.
    EXPECT_EQ(gui_->Form().Text("ProgramStatus"), "Capturing terminated : Error 44");
    ExpectInOrder({"-------------CaptureAndDetectClick-----------", "CaptureProgram=grab 812.exe",
                   "Input box (Capture) : Duration to capture : ", "Input box answer : 0", "Input box answer : -6",
                   "ParamString : Sensoray812_config.txt  1 000301 3 -6 " + Base(),
                   "Capturing terminated : Error 44"});
}

TEST_F(Launchers, Grab2255WithoutArchiveFlagAndItsCodeText) {
    station_.Write("OrviGUI.ini", "CaptureProgram=grab2255.exe\r\ncameralist=1001 1002\r\n#detect_processes=2\r\n");
    Program("grab2255", 43);
    ASSERT_EQ(Press([](OrviGui& gui) { gui.CaptureAndDetectClick(); }, "answer 0.1\n"), 0);
    ASSERT_EQ(Starts("grab2255").size(), 1u);
    // Without archive_flag the first argument is "0"; each camera of cameralist gets its own
    // argument, 1001 and then 1002.
    EXPECT_EQ(Starts("grab2255")[0], (std::vector<std::string>{"0", "1001", "1002", "2", "0.1", Base()}));
    // For grab2255, code 43 is shown together with its meaning.
    EXPECT_EQ(gui_->Form().Text("ProgramStatus"),
              "Capturing terminated : Error43 - Unable to set up video capture channel 2");
}

TEST_F(Launchers, CancelInTheDurationBoxStartsNothing) {
    station_.Write("OrviGUI.ini", "CaptureProgram=grab2255.exe\r\n");
    Program("grab2255");
    // Cancel ends the press before anything starts, and Press still returns 0.
    ASSERT_EQ(Press([](OrviGui& gui) { gui.CaptureAndDetectClick(); }, "cancel\n"), 0);
    EXPECT_TRUE(Starts("grab2255").empty());
    ExpectInOrder({"Capture cancelled"});
}

TEST_F(Launchers, EyepieceStartsTheCaptureProgramsViewer) {
    station_.Write("OrviGUI.ini", "CaptureProgram=grab2255.exe\r\n");
    Program("scope2255", 3);
    ASSERT_EQ(Press([](OrviGui& gui) { gui.EyepieceClick(); }), 0);
    ASSERT_EQ(Starts("scope2255").size(), 1u);
    // The viewer is chosen from CaptureProgram (grab2255 gives scope2255) and is started with no
    // arguments.
    EXPECT_TRUE(Starts("scope2255")[0].empty());
    ExpectInOrder({"-----------------EyepieceClick--------------", "Start scope2255.exe", "scope2255.exe terminated",
                   "scope2255.exe ExitCode : 3"});
}

TEST_F(Launchers, ShowerMatchAfterACancelRunsOnTheChosenFile) {
    station_.Write("FTPdetectinfo_0001_2019_04_22_22_01_12.txt", "x");
    const std::string file = station_.Path() + "/FTPdetectinfo_0001_2019_04_22_22_01_12.txt";
    Program("showermatch", 0);
    // The script cancels the file dialog, acknowledges the message that follows with OK, and then
    // answers the file, so showermatch starts once, on that file alone.
    ASSERT_EQ(Press([](OrviGui& gui) { gui.ShowerMatchClick(); }, "cancel\nanswer OK\nanswer " + file + "\n"), 0);
    ASSERT_EQ(Starts("showermatch").size(), 1u);
    EXPECT_EQ(Starts("showermatch")[0], std::vector<std::string>{file});
    ExpectInOrder({"---------ShowerMatchClick------------", "Starting showermatch.exe", "Open file was cancelled",
                   "Manual selecting DetectInfo File : " + file, "showermatch.exe exitcode : 0"});
}

// With nobody to answer, the buttons that ask again until answered end after one message.
TEST_F(Launchers, WithNobodyToAnswerTheAskingButtonsEnd) {
    Program("platesky");
    Program("showermatch");
    Program("trackvet");
    Program("platefit");
    ASSERT_EQ(Press([](OrviGui& gui) {
                  // Cleared inside the press, so the four buttons have no answer at all; none of
                  // their programs may start.
                  kit::SetActiveInputScript(nullptr);
                  gui.PlateSkyClick();
                  gui.ShowerMatchClick();
                  gui.ConfirmationExeClick();
                  gui.ManCalClick();
              }),
              0);
    EXPECT_TRUE(Starts("platesky").empty());
    EXPECT_TRUE(Starts("showermatch").empty());
    EXPECT_TRUE(Starts("trackvet").empty());
    EXPECT_TRUE(Starts("platefit").empty());
}

TEST_F(Launchers, ClipReelFallsBackToThePackagedSession) {
    const std::string session = "2019_04_22_22_01_12";
    // The submission folder name is made of the date, the camera 001001 and the session's time.
    const std::string packaged = station_.Path() + "/SubmissionFiles/2019_04_22_001001_22_01_12/ConfirmedFiles/" + session;
    station_.Write("SubmissionFiles/2019_04_22_001001_22_01_12/ConfirmedFiles/" + session +
                       "/FTPdetectinfo_0001_2019_04_22_22_01_12.txt",
                   "Meteor Count = 000000\r\n");
    Program("clipreel", 0);
    ASSERT_EQ(Press([&](OrviGui& gui) {
                  // Only the session's folder names are set; neither folder exists, so ClipReel
                  // has to look in the submission.
                  gui.State().CapturedSession = station_.Path() + "/CapturedFiles/" + session;
                  gui.State().ConfirmedSession = station_.Path() + "/ConfirmedFiles/" + session;
                  gui.State().Cameralist = {"001001"};
                  gui.ClipReelClick();
              }),
              0);
    ASSERT_EQ(Starts("clipreel").size(), 1u);
    // The detection file found in the submission follows "1".
    EXPECT_EQ(Starts("clipreel")[0],
              (std::vector<std::string>{"1", packaged + "/FTPdetectinfo_0001_2019_04_22_22_01_12.txt"}));
}

// The chosen session's folders gone, working and packaged: nothing to make movies of, and
// clipreel is not started with "1" alone to ask for a file.
TEST_F(Launchers, ClipReelRefusesWhenTheSessionsFoldersAreGone) {
    const std::string session = "2019_04_22_22_01_12";
    Program("clipreel", 0);
    ASSERT_EQ(Press(
                  [&](OrviGui& gui) {
                      gui.State().CapturedSession = station_.Path() + "/CapturedFiles/" + session;
                      gui.State().ConfirmedSession = station_.Path() + "/ConfirmedFiles/" + session;
                      gui.State().Cameralist = {"001001"};
                      gui.ClipReelClick();
                  },
                  "answer OK\n"),
              0);
    EXPECT_TRUE(Starts("clipreel").empty());
    const std::string refusal = "Not started : There is no folder of the session " + session;
    // The status only has to start with the refusal; rfind at 0 tests the prefix, and more text
    // may follow.
    EXPECT_EQ(gui_->Form().Text("ProgramStatus").rfind(refusal, 0), 0u) << gui_->Form().Text("ProgramStatus");
    ExpectInOrder({"Message box (Error) : " + refusal});
}

// ffsheet started without arguments asks for its folder, decimation and step: with no
// terminal, its own input script answers them, and it makes its sheet.
TEST_F(Launchers, ThumbnailsMakesASheetFromTheScriptsAnswers) {
    const std::string folder = station_.Path() + "/CapturedFiles/2019_04_22_22_01_12";
    RealFF("CapturedFiles/2019_04_22_22_01_12", "FF_001001_20190422_230005_000_0001024.bin");
    // The real ffsheet from ORVI_BIN_DIR is copied into the station folder, so the press runs the
    // real program.
    std::filesystem::copy_file(std::string(ORVI_BIN_DIR) + "/ffsheet", station_.Folder() / "ffsheet");
    const fs::path script = station_.Root() / "ffsheet.script";
    test_support::WriteAll(script, "answer " + folder + "\nanswer 2\nanswer 1\n");
    // ffsheet reads its own answers from this file: the session folder, decimation 2 and step 1.
    Set("ORVI_INPUT_SCRIPT_ffsheet", script.string());
    ASSERT_EQ(Press([](OrviGui& gui) { gui.ThumbnailsClick(); }), 0);
    std::vector<std::string> sheets;
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().extension() == ".bmp") sheets.push_back(entry.path().filename().string());
    // Exactly one .bmp sheet must appear in the session folder, made from the one FF file RealFF
    // wrote there.
    EXPECT_EQ(sheets.size(), 1u) << Log();
    ExpectInOrder({"----------ThumbnailsClick-----------", "Start ffsheet.exe", "ffsheet.exe terminated"});
    EXPECT_EQ(gui_->State().ExitCode, 0) << Log();
}

TEST_F(Launchers, ThumbnailsThatEndWithAnErrorShowItsCode) {
    Program("ffsheet", 1);
    ASSERT_EQ(Press([](OrviGui& gui) { gui.ThumbnailsClick(); }), 0);
    EXPECT_EQ(gui_->Form().Text("ProgramStatus"), "ffsheet.exe exitcode : 1");
    ExpectInOrder({"ffsheet.exe terminated", "ffsheet.exe exitcode : 1"});
}

// After each press the status line says how it ended: a tool that failed with its exit code, the
// session's zip as sent and verified (the real local FTP server); a tool that ended well leaves it
// empty.
TEST_F(Launchers, TheStatusLineSaysHowEachPressEnded) {
    const std::string session = "2024_01_02_03_04_05", submission = "2024_01_02_000123_03_04_05";
    test_support::TempFolder servers("status_line_servers");
    testservers::LocalFtpServer ftp;
    testservers::FtpServerOptions options;
    options.folder = servers.Folder() + "ftp";
    options.password = "status-line-ftp";
    std::string error;
    ASSERT_TRUE(ftp.Start(options, &error)) << error;
    fs::create_directories(ftp.Home() + "a");
    Set("ORVI_FTP_PASSWORD", options.password);
    station_.Write("OrviGUI.ini",
                   "ftpsite=127.0.0.1:" + std::to_string(ftp.Port()) + "\r\nftpuser=station\r\nftpdir=a\r\n");
    station_.FF(session, "000123", "20240102_030405_000_0000000");
    station_.Write("SubmissionFiles/" + submission + "/FTP/FTPdetectinfo_000123_" + session + ".txt",
                   "Meteor Count = 000001\r\n");

    // Each row holds the button, the program it starts, that program's exit code and the status
    // expected afterwards; the FTP row starts no program and uploads to the local FTP server.
    const struct {
        std::function<void(OrviGui&)> press;
        const char* program;  // the stand-in the press starts, and its exit code
        int code;
        std::string status;
    } presses[] = {
        {[](OrviGui& gui) { gui.SkyPlotClick(); }, "SkyPlot", 3, "Sky Plot ended with exit code 3"},
        {[](OrviGui& gui) { gui.SkyPlotClick(); }, "SkyPlot", 0, ""},
        {[](OrviGui& gui) { gui.ClipReelClick(); }, "clipreel", 1, "Clip Reel ended with exit code 1"},
        {[](OrviGui& gui) { gui.NudgeCalClick(); }, "platetweak", 1, "Nudge Cal ended with exit code 1"},
        {[](OrviGui& gui) { gui.NudgeCalClick(); }, "platetweak", 0, ""},
        {[](OrviGui& gui) { gui.ThumbnailsClick(); }, "ffsheet", 1, "ffsheet.exe exitcode : 1"},
        {[](OrviGui& gui) { gui.FTPClick(); }, nullptr, 0, "Sent and verified : " + submission + "_01.zip"},
    };
    // Rows run in order. A code 0 row right after a failing row of the same button shows that a
    // good end empties the status rather than keeping the earlier text.
    for (const auto& p : presses) {
        SCOPED_TRACE((p.program != nullptr ? p.program : "FTP") + std::string(" ") + std::to_string(p.code));
        // Program is called again for each row, so the program ends with that row's exit code.
        if (p.program != nullptr) Program(p.program, p.code);
        ASSERT_EQ(Press(p.press), 0);
        EXPECT_EQ(gui_->Form().Text("ProgramStatus"), p.status) << Log();
        // An empty status is not searched for in the log.
        if (!p.status.empty()) ExpectInOrder({p.status});
    }
    // After the FTP row, the zip with serial _01 has been moved to Transmitted.
    EXPECT_TRUE(fs::exists(station_.Folder() / "Transmitted" / (submission + "_01.zip")));
}

TEST_F(Launchers, UserNotablesWithoutANotesFileSaysSo) {
    fs::create_directories(station_.Folder() / "ConfirmedFiles/2019_04_22_22_01_12");
    ASSERT_EQ(Press(
                  [&](OrviGui& gui) {
                      gui.State().ConfirmedSession = station_.Path() + "/ConfirmedFiles/2019_04_22_22_01_12";
                      gui.UserNotablesClick();
                  },
                  "answer OK\n"),
              0);
    ExpectInOrder({"No User_Notables file in " + station_.Path() + "/ConfirmedFiles/2019_04_22_22_01_12"});
}

// After the session was packaged (a FullAuto run, say) its review lies in the submission: the
// notes open from there, where Clip Reel finds the confirmed detection file; with no review in
// either place it says so.
TEST_F(Launchers, UserNotablesOfAPackagedSessionOpensTheNotesInItsSubmission) {
    const std::string session = "2019_04_22_22_01_12";
    const std::string packaged = "SubmissionFiles/2019_04_22_001001_22_01_12/ConfirmedFiles/" + session;
    const std::string notes = packaged + "/User_Notables_001001_" + session + ".txt";
    // Each call sets the session and the camera, presses User Notables and answers with the given
    // script. The notes file name joins camera 001001 and the session.
    auto press = [&](const std::string& answer) {
        return Press(
            [&](OrviGui& gui) {
                gui.State().ConfirmedSession = station_.Path() + "/ConfirmedFiles/" + session;
                gui.State().Cameralist = {"001001"};
                gui.UserNotablesClick();
            },
            answer);
    };
    // There is no folder in ConfirmedFiles or in the submission yet: one message, answered OK.
    ASSERT_EQ(press("answer OK\n"), 0);
    ExpectInOrder({"No review yet of the session " + session + ": there is no folder " + station_.Path() +
                   "/ConfirmedFiles/" + session + " nor " + station_.Path() + "/" + packaged});
    station_.Write(notes, "Two bright meteors.\r\n");
    // The answer is appended to the notes as a new CRLF-ended line below the existing text.
    ASSERT_EQ(press("answer Seen from the roof.\n"), 0);
    ExpectInOrder({"User_Notables : " + station_.Path() + "/" + notes, "User_Notables terminated"});
    EXPECT_EQ(test_support::ReadAll(station_.Folder() / notes), "Two bright meteors.\r\nSeen from the roof.\r\n");
}

TEST_F(Launchers, AutoCalCancelCalibratesEveryCameraAndNudgeKeepsTheExitCodeLocal) {
    // minimumStarCount appears twice; O-C(arcmin) gives platerefit's third argument.
    station_.Write("OrviGUI.ini", "minimumStarCount=30\r\nminimumStarCount=40\r\nO-C(arcmin)=1.5\r\n");
    Program("platerefit", 0);
    Program("platetweak", 5);
    station_.Session("2019_04_22_22_01_12");
    // Cancelling AutoCal's camera question gives -1 as platerefit's first argument, so every
    // camera is calibrated.
    ASSERT_EQ(Press(
                  [&](OrviGui& gui) {
                      gui.State().CapturedSession = station_.Path() + "/CapturedFiles/2019_04_22_22_01_12";
                      gui.AutoCalClick();
                      gui.NudgeCalClick();
                  },
                  "cancel\n"),
              0);
    ASSERT_EQ(Starts("platerefit").size(), 1u);
    // The later line counts.
    EXPECT_EQ(Starts("platerefit")[0],
              (std::vector<std::string>{"-1", "40", "1.5", station_.Path() + "/Cal",
                                        station_.Path() + "/CapturedFiles/2019_04_22_22_01_12"}));
    // platetweak's code 5 is logged but does not become the gui's ExitCode.
    EXPECT_EQ(gui_->State().ExitCode, 0);
    ExpectInOrder({"platetweak.exe exitcode : 5"});
}

}  // namespace
}  // namespace orvigui::testing
