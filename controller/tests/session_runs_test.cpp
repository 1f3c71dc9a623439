/*
 * End-to-end runs of OneSession and FullAuto against a local FTP server. SetUp starts the server
 * and points the station's ini at its port, writes the FTP password to an owner-only secrets file,
 * and registers the programs, with trackvet scripted to produce a confirmed folder and detection
 * file for each session. Session builds a captured, validated and calibrated session so that the
 * check passes without questions. Submission derives a submission's name from a session's name.
 * Each test presses a run with scripted answers, then checks what reached the server's home, which
 * folders moved or stayed, and lines in the general log and in the session's own log.
 */
#include <filesystem>
#include <set>

#include "pipeline_fixture.h"
#include "tests/servers/local_servers.h"
#include "tests/support/temp_folder.h"

namespace fs = std::filesystem;

namespace orvigui::testing {
namespace {

// Two consecutive nights; the first sorts first, so it is the one OneSession takes.
const char kFirst[] = "2019_04_21_22_01_12";
const char kSecond[] = "2019_04_22_22_01_12";

class SessionRuns : public PipelineTest {
protected:
    // A failed server start stops the test in SetUp, before any run can try to upload.
    void SetUp() override {
        testservers::FtpServerOptions options;
        options.folder = servers_.Folder() + "ftp";
        options.password = "runs-ftp-secret";
        std::string error;
        ASSERT_TRUE(ftp_.Start(options, &error)) << error;
        // An empty ftpdir and a single camera, 001001, whose number appears in every submission
        // name.
        station_.Write("OrviGUI.ini", "ftpsite=127.0.0.1:" + std::to_string(ftp_.Port()) +
                                          "\r\nftpuser=station\r\nftpdir=\r\ncameralist=001001\r\n");
        station_.Write("OrviGUI.secrets", "ftppassword=runs-ftp-secret\n");
        fs::permissions(station_.Folder() / "OrviGUI.secrets", fs::perms::owner_read | fs::perms::owner_write);
        for (const char* program : {"binaudit", "ffsheet", "platesky", "platerefit"}) Program(program);
        // One trackvet script serves both sessions: its actions create the confirmed files of the
        // first and of the second.
        Program("trackvet", 0, Confirms(kFirst) + "\n" + Confirms(kSecond));
    }
    // What trackvet leaves for a session: its confirmed folder and detection file.
    std::string Confirms(const std::string& session) const {
        // The CAL date is cut from the session name: "2019_04_21_22_01_12" gives "20190421", so
        // the line names CAL_001001_20190421_230000_000.txt; the literal "\\n" becomes a CRLF line
        // end in the written file, as ReviewNotEnded's read-back shows.
        const std::string folder = station_.Path() + "/ConfirmedFiles/" + session;
        return "mkdir\t" + folder + "\nwrite\t" + folder + "/FTPdetectinfo_0001_" + session +
               ".txt\tMeteor Count = 000001\\nCAL_001001_" + session.substr(0, 4) + session.substr(5, 2) +
               session.substr(8, 2) + "_230000_000.txt\\n";
    }
    // A captured, validated, calibrated session of camera 001001 with its archived detections.
    void Session(const std::string& s, bool withFF = true) {
        // With withFF false only the bare session folder exists: no FF files, logs, archived
        // detections or CAL file.
        station_.Session(s);
        if (!withFF) return;
        const std::string date = s.substr(0, 4) + s.substr(5, 2) + s.substr(8, 2);
        // FF files at 22:01:12 and 23:59:00 bracket the 23:00:00 CAL written below, so the check
        // counts the camera as calibrated.
        station_.FF(s, "001001", date + "_220112_000_0000000");
        station_.FF(s, "001001", date + "_235900_000_0000256");
        // The validation and AutoCalUpdate logs let the check skip binaudit.
        station_.Write("CapturedFiles/" + s + "/ValidationLog.txt", "ok");
        station_.Write("CapturedFiles/" + s + "/AutoCalUpdate.log", "ok");
        station_.Write("ArchivedFiles/" + s + "/FTPdetectinfo_0001_" + s + ".txt",
                       "Meteor Count = 000001\r\nCAL_001001_" + date + "_230000_000.txt\r\n");
        station_.Write("ArchivedFiles/" + s + "/CameraTimeOffsets.txt", "offsets");
        station_.Write("Cal/CAL_001001_" + date + "_230000_000.txt", "cal");
    }
    // The camera is inserted after the date: "2019_04_21_22_01_12" becomes
    // "2019_04_21_001001_22_01_12".
    static std::string Submission(const std::string& s) { return s.substr(0, 10) + "_001001" + s.substr(10); }
    // Everything uploaded lands in the server's home folder, so its file names are what was sent.
    std::set<std::string> Sent() const {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(ftp_.Home())) names.insert(entry.path().filename().string());
        return names;
    }

    // servers_ is declared before ftp_, so the folder is made before the server starts and removed
    // only after the server is destroyed.
    test_support::TempFolder servers_{"session_runs"};
    testservers::LocalFtpServer ftp_;
};

TEST_F(SessionRuns, OneSessionRunsTheFirstOfTwo) {
    Session(kFirst);
    Session(kSecond);
    // The single answer is the session's notes text, which must appear in the User_Notables file
    // of the submission.
    ASSERT_EQ(Press([](OrviGui& gui) { gui.oneSessionClick(); }, "answer Bright fireball\n"), 0);
    EXPECT_EQ(Sent(), std::set<std::string>{Submission(kFirst) + "_01.zip"});
    EXPECT_TRUE(fs::exists(station_.Folder() / "Transmitted" / (Submission(kFirst) + "_01.zip")));
    EXPECT_TRUE(fs::exists(station_.Folder() / "SubmissionFiles" / Submission(kFirst) / "CapturedFiles" / kFirst));
    // The second session stays in CapturedFiles and becomes the selected session.
    EXPECT_TRUE(fs::exists(station_.Folder() / "CapturedFiles" / kSecond));
    EXPECT_EQ(Starts("trackvet").size(), 1u);
    const std::string notes = ReadFile(station_.Folder() / "SubmissionFiles" / Submission(kFirst) / "FTP" /
                                       ("User_Notables_001001001001_" + std::string(kFirst) + ".txt"));
    EXPECT_NE(notes.find("Bright fireball"), std::string::npos);
    EXPECT_EQ(gui_->Form().Text("Session"), std::string("Selected Session : ") + kSecond);
    const std::string log =
        ReadFile(station_.Folder() / "SubmissionFiles" / Submission(kFirst) / "Logs" / ("OrviGUI_" + Submission(kFirst) + ".log"));
    // Each procedure of the run writes its header into the session's own log, which travels with
    // the submission.
    for (const char* line : {"-------procedure OneSessionClick-----------", "-------procedure CheckFTPDetectInfo-----------",
                             "-------procedure Confirmation-----------", "---------------SubmissionClick----------------",
                             "-------------------FTPClick--------------", "FTP upload succes"}) {
        EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
    }
}

// A file that cannot be copied into the FTP folder (a folder holds its name) stops the
// packaging: the session stays where it is and nothing of it is zipped or sent.
TEST_F(SessionRuns, ACopyThatFailsStopsThePackagingAndNothingIsSent) {
    Session(kFirst);
    // A folder at the destination path of CameraTimeOffsets.txt makes its copy fail.
    station_.Write("SubmissionFiles/" + Submission(kFirst) + "/FTP/CameraTimeOffsets.txt/in_the_way", "x");
    // Answers: the notes text, then OK to the packaging error.
    ASSERT_EQ(Press([](OrviGui& gui) { gui.oneSessionClick(); }, "answer Bright fireball\nanswer OK\n"), 0);
    EXPECT_TRUE(Sent().empty());
    EXPECT_FALSE(fs::exists(station_.Folder() / "Submitted"));
    EXPECT_TRUE(fs::exists(station_.Folder() / "CapturedFiles" / kFirst));
    EXPECT_TRUE(fs::exists(station_.Folder() / "ArchivedFiles" / kFirst));
    // What was copied before the failure is no submission: nothing is left to zip.
    EXPECT_FALSE(fs::exists(station_.Folder() / "SubmissionFiles" / Submission(kFirst) / "FTP"));
    const std::string log = ReadFile(station_.Folder() / "SubmissionFiles" / Submission(kFirst) / "Logs" /
                                     ("OrviGUI_" + Submission(kFirst) + ".log"));
    EXPECT_NE(log.find("CopyFiles failed : " + station_.Path() + "/ArchivedFiles/" + kFirst + "/CameraTimeOffsets.txt : "),
              std::string::npos)
        << log;
    EXPECT_NE(log.find(std::string("Message box (Error) : Packaging of ") + kFirst + " stopped"), std::string::npos) << log;
    EXPECT_EQ(log.find("-------------------FTPClick--------------"), std::string::npos) << log;
}

// trackvet ended by a signal after 5 of the night's tracks (exit code 3): its confirmed file
// is no confirmation. Both runs stop before packaging, say so, and leave everything as it is for
// a new review.
class ReviewNotEnded : public SessionRuns, public ::testing::WithParamInterface<bool> {};

TEST_P(ReviewNotEnded, StopsTheRunBeforePackaging) {
    // The parameter picks FullAuto when true and OneSession otherwise; both must stop the same
    // way.
    const bool fullAuto = GetParam();
    Session(kFirst);
    Session(kSecond);
    const std::string confirmed = station_.Path() + "/ConfirmedFiles/" + kFirst + "/FTPdetectinfo_0001_" + kFirst + ".txt";
    // Exit code 3 with a written file holding a count of 5 is the signal ending the test's header
    // describes.
    Program("trackvet", 3, "mkdir\t" + station_.Path() + "/ConfirmedFiles/" + kFirst + "\nwrite\t" + confirmed +
                               "\tMeteor Count = 000005\\n");
    ASSERT_EQ(Press([fullAuto](OrviGui& gui) { fullAuto ? gui.FullAutoClick() : gui.oneSessionClick(); }, "answer OK\n"),
              0);
    EXPECT_TRUE(Sent().empty());
    EXPECT_FALSE(fs::exists(station_.Folder() / "SubmissionFiles"));
    EXPECT_FALSE(fs::exists(station_.Folder() / "Submitted"));
    // Both sessions keep their validation logs, so FullAuto did not move on to the second session
    // either.
    for (const char* s : {kFirst, kSecond}) EXPECT_TRUE(fs::exists(station_.Folder() / "CapturedFiles" / s / "ValidationLog.txt"));
    // The file trackvet wrote is left untouched, with its "\\n" turned into CRLF.
    EXPECT_EQ(ReadFile(confirmed), "Meteor Count = 000005\r\n");
    // trackvet started once: no further session was reviewed after the failure.
    EXPECT_EQ(Starts("trackvet").size(), 1u);
    const std::string text = std::string("trackvet ended with exit code 3 (it was ended by a signal after writing the "
                                         "tracks decided so far): the review of ") +
                             kFirst + " did not end.";
    ExpectInOrder({"trackvet exitcode3", text, "Message box (Error) : " + text});
    EXPECT_EQ(Log().find("User_Notables  : "), std::string::npos) << Log();
    EXPECT_EQ(Log().find("---------------SubmissionClick----------------"), std::string::npos) << Log();
    EXPECT_EQ(gui_->Form().Text("ProgramStatus"), std::string("Review not ended : ") + kFirst + " (trackvet exit code 3)");
}

// The name generator labels the true instance FullAuto and the false one OneSession.
INSTANTIATE_TEST_SUITE_P(Runs, ReviewNotEnded, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "FullAuto" : "OneSession"; });

// A captured folder whose name is not a session's ("YYYY_MM_DD_hh_mm_ss") is listed with a
// warning and skipped: only the real session is packaged and sent, never a garbled name.
TEST_F(SessionRuns, FullAutoSkipsAFolderNotNamedAsASession) {
    // A space stands where an underscore belongs; a space sorts before "_", which puts this folder
    // ahead of the real session.
    const std::string odd = "2019_04_21 22_01_12";  // listed before the session
    Session(kFirst);
    station_.FF(odd, "001001", "20190421_220112_000_0000000");
    station_.Write("ArchivedFiles/" + odd + "/FTPdetectinfo_0001_x.txt", "Meteor Count = 000001\r\n");
    // The one answer is the notes for the real session; the odd folder asks nothing.
    ASSERT_EQ(Press([](OrviGui& gui) { gui.FullAutoClick(); }, "answer notes\n"), 0);
    EXPECT_EQ(Sent(), std::set<std::string>{Submission(kFirst) + "_01.zip"});
    std::set<std::string> submissions;
    for (const auto& entry : fs::directory_iterator(station_.Folder() / "SubmissionFiles"))
        submissions.insert(entry.path().filename().string());
    EXPECT_EQ(submissions, std::set<std::string>{Submission(kFirst)});
    // The odd folder's FF file and archived folder stay where they were.
    EXPECT_TRUE(fs::exists(station_.Folder() / "CapturedFiles" / odd / "FF_001001_20190421_220112_000_0000000.bin"));
    EXPECT_TRUE(fs::exists(station_.Folder() / "ArchivedFiles" / odd));
    EXPECT_EQ(Starts("trackvet").size(), 1u);
    // The warnings may be written to either log, so both are searched together.
    const std::string all = Log() + ReadFile(station_.Folder() / "SubmissionFiles" / Submission(kFirst) / "Logs" /
                                             ("OrviGUI_" + Submission(kFirst) + ".log"));
    EXPECT_NE(all.find("The session folder \"" + odd + "\" is not named YYYY_MM_DD_hh_mm_ss: it is listed but cannot be "
                                                       "packaged"),
              std::string::npos)
        << all;
    EXPECT_NE(all.find("Session folder \"" + odd + "\" skipped: it is not named YYYY_MM_DD_hh_mm_ss"), std::string::npos)
        << all;
}

// The live viewers' snapshot folder beside the sessions (listed before them here) is no session:
// both runs take the session, send it alone and leave the folder as it was, without a word of
// it in the status or the logs.
class SnapshotFolder : public SessionRuns, public ::testing::WithParamInterface<bool> {};

TEST_P(SnapshotFolder, IsPassedOverByTheRuns) {
    const bool fullAuto = GetParam();
    // This name sorts before the session's folders, so a run walking CapturedFiles in order meets
    // it first.
    const std::string snapshots = "2019_04_20_Snapshots";
    station_.Write("CapturedFiles/" + snapshots + "/Snapshot_0001.bmp", "BM a snapshot");
    Session(kFirst);
    ASSERT_EQ(Press([fullAuto](OrviGui& gui) { fullAuto ? gui.FullAutoClick() : gui.oneSessionClick(); },
                    "answer notes\n"),
              0);
    EXPECT_EQ(Sent(), std::set<std::string>{Submission(kFirst) + "_01.zip"});
    std::set<std::string> submissions;
    for (const auto& entry : fs::directory_iterator(station_.Folder() / "SubmissionFiles"))
        submissions.insert(entry.path().filename().string());
    EXPECT_EQ(submissions, std::set<std::string>{Submission(kFirst)});
    std::set<std::string> captured;
    for (const auto& entry : fs::directory_iterator(station_.Folder() / "CapturedFiles"))
        captured.insert(entry.path().filename().string());
    // After the run the snapshot folder is all that is left in CapturedFiles: the session moved
    // out and this folder did not.
    EXPECT_EQ(captured, std::set<std::string>{snapshots});
    EXPECT_EQ(ReadFile(station_.Folder() / "CapturedFiles" / snapshots / "Snapshot_0001.bmp"), "BM a snapshot");
    EXPECT_EQ(gui_->Form().Text("ProgramStatus").find("Snapshots"), std::string::npos)
        << gui_->Form().Text("ProgramStatus");
    const std::string all = Log() + ReadFile(station_.Folder() / "SubmissionFiles" / Submission(kFirst) / "Logs" /
                                             ("OrviGUI_" + Submission(kFirst) + ".log"));
    EXPECT_NE(all.find("FTP upload succes"), std::string::npos) << all;
    EXPECT_EQ(all.find("Snapshots"), std::string::npos) << all;
}

INSTANTIATE_TEST_SUITE_P(Runs, SnapshotFolder, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "FullAuto" : "OneSession"; });

TEST_F(SessionRuns, AbortInTheCheckStopsTheOneSessionRun) {
    Session(kFirst);
    // Only AutoCalUpdate.log is removed, so the check reports it missing and the Abort answer ends
    // the run before trackvet.
    fs::remove(station_.Folder() / "CapturedFiles" / kFirst / "AutoCalUpdate.log");
    // An earlier per-session log of this session is kept and written on.
    station_.Write("logs/OrviGUI_" + Submission(kFirst) + ".log", "an earlier run\r\n");
    ASSERT_EQ(Press([](OrviGui& gui) { gui.oneSessionClick(); }, "answer Abort\n"), 0);
    EXPECT_TRUE(Starts("trackvet").empty());
    EXPECT_TRUE(fs::exists(station_.Folder() / "CapturedFiles" / kFirst));
    EXPECT_TRUE(Sent().empty());
    const std::string log = ReadFile(station_.Folder() / "logs" / ("OrviGUI_" + Submission(kFirst) + ".log"));
    // rfind from position 0 tests that the log still begins with the earlier text, so the run
    // appended to it rather than rewriting it.
    EXPECT_EQ(log.rfind("an earlier run", 0), 0u) << log;
    EXPECT_NE(log.find("No AutoCalUpdate found"), std::string::npos) << log;
    // The FormCreate header goes to the general log, not to the session's log.
    EXPECT_EQ(log.find("-------procedure FormCreate-----------"), std::string::npos) << log;
}

// A session without FF files is packaged with its notes on the operator's Yes, but with no
// detection file it is never sent: it stays in SubmissionFiles for the operator.
TEST_F(SessionRuns, FullAutoPackagesASessionWithoutFFFilesKeepingItsNotes) {
    Session(kFirst, false);
    Session(kSecond);
    // Notes already in the session's confirmed folder must be carried into the submission and
    // extended, not replaced.
    station_.Write(std::string("ConfirmedFiles/") + kFirst + "/User_Notables_001001_" + kFirst + ".txt", "overcast\r\n");
    ASSERT_EQ(Press([](OrviGui& gui) { gui.FullAutoClick(); },
                    "answer OK\nanswer Yes\nanswer rain later\nanswer clear\n"),
              0);
    const std::string notes = ReadFile(station_.Folder() / "SubmissionFiles" / Submission(kFirst) / "FTP" /
                                       ("User_Notables_001001_" + std::string(kFirst) + ".txt"));
    // The new note is appended after the existing one, each ending in CRLF.
    EXPECT_EQ(notes, "overcast\r\nrain later\r\n");
    EXPECT_EQ(Sent(), (std::set<std::string>{Submission(kSecond) + "_01.zip"}));
    // Submitted exists but stays empty: the first session has no detection file and is not sent.
    EXPECT_TRUE(fs::is_empty(station_.Folder() / "Submitted"));
    EXPECT_FALSE(fs::exists(station_.Folder() / "CapturedFiles" / kFirst));
    EXPECT_FALSE(fs::exists(station_.Folder() / "CapturedFiles" / kSecond));
    // Both sessions left CapturedFiles, so no session remains to select.
    EXPECT_EQ(gui_->Form().Text("Session"), "No sessions available");
    // The session's log went with it into its submission.
    const std::string log = ReadFile(station_.Folder() / "SubmissionFiles" / Submission(kFirst) / "Logs" /
                                     ("OrviGUI_" + Submission(kFirst) + ".log"));
    const std::string captured = station_.Path() + "/CapturedFiles/" + kFirst;
    const size_t error = log.find("Message box (Error) : No Video files in " + captured + "\r\nCRITICAL ERROR NO VIDEO FILES");
    ASSERT_NE(error, std::string::npos) << log;
    // Searching from the error's position proves the move question came after the missing-video
    // error.
    EXPECT_NE(log.find("Message box (Confirm) : Move Session " + captured + "to Submission ?", error), std::string::npos) << log;
    EXPECT_NE(log.find("No detection file in " + station_.Path() + "/SubmissionFiles/" + Submission(kFirst) +
                       "/FTP: the submission " + Submission(kFirst) + " is not sent and stays in SubmissionFiles"),
              std::string::npos)
        << log;
}

// A session whose folders cannot move stays listed, unpackaged and unsent; FullAuto runs it once,
// not for ever.
TEST_F(SessionRuns, FullAutoRunsASessionThatCannotMoveOnlyOnce) {
    Session(kFirst);
    // A plain file at the session's destination inside the submission stops its CapturedFiles
    // folder from moving.
    station_.Write("SubmissionFiles/" + Submission(kFirst) + "/CapturedFiles/" + kFirst, "a file in the way");
    // Answers: the notes, then OK to the error; FullAuto then sees the session again and must skip
    // it rather than loop.
    ASSERT_EQ(Press([](OrviGui& gui) { gui.FullAutoClick(); }, "answer notes\nanswer OK\n"), 0);
    EXPECT_TRUE(Sent().empty());
    EXPECT_FALSE(fs::exists(station_.Folder() / "SubmissionFiles" / Submission(kFirst) / "FTP"));
    EXPECT_TRUE(fs::exists(station_.Folder() / "CapturedFiles" / kFirst));
    EXPECT_NE(Log().find(std::string("Session ") + kFirst + " was run in this FullAuto already: skipped"), std::string::npos)
        << Log();
}

TEST_F(SessionRuns, NoCameraRefusesTheRun) {
    // The ini is replaced without a camera list and the dongle config lists no devices, so no
    // camera is found.
    station_.Write("OrviGUI.ini", "ftpsite=none\r\n");
    station_.Write("DonglesConfig.txt", "no devices\r\n");
    // The session without FF files stays in CapturedFiles, since the run is refused at once.
    Session(kFirst, false);
    ASSERT_EQ(Press([](OrviGui& gui) { gui.oneSessionClick(); }, "answer OK\n"), 0);
    ExpectInOrder({"-------procedure OneSessionClick-----------", "Message box (Error) : No camera configured"});
    EXPECT_TRUE(fs::exists(station_.Folder() / "CapturedFiles" / kFirst));
}

}  // namespace
}  // namespace orvigui::testing
