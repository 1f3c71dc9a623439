/*
 * Exercises the controller's packaging handlers on a temporary station. The Packaging fixture lays
 * out one night of two cameras: captured FF files, archived and confirmed detect files, CAL files,
 * settings and an existing session log. Each test runs handlers inside the body given to Press and
 * answers their dialogs from the script lines. Results are checked by comparing folder trees
 * gathered with Tree, by reading the session's log, or by the start of the status text. Select
 * must run inside the body first, because the controller exists only there.
 */
#include <filesystem>
#include <functional>
#include <set>

#include "pipeline_fixture.h"

namespace fs = std::filesystem;

namespace orvigui::testing {
namespace {

// The session folder, in the YYYY_MM_DD_hh_mm_ss form that the warning checked later requires; the
// submission name below also names the session's log file.
const char kSession[] = "2019_04_22_22_01_12";
const char kSubmission[] = "2019_04_22_001001_22_01_12";
// Present in both ArchivedFiles and ConfirmedFiles with different contents, so the tests can tell
// which copy reached the FTP folder.
const char kDetect[] = "FTPdetectinfo_0002_2019_04_22_22_01_12.txt";
// The contact sheet made during packaging; it is expected in the FTP folder and, after the move
// back, in ConfirmedFiles.
const char kSheet[] = "Thumbnails001001_20190422_220112.bmp";

class Packaging : public PipelineTest {
protected:
    Packaging() {
        // Pins the zone so that any local-time conversion done by the handlers gives the same
        // result on every host.
        Set("TZ", "UTC");
        tzset();
        const std::string s = kSession;
        // Five captures across midnight, with 001002 written first. The first test expects only
        // the 23:00:05 file of 001001 and the 00:00:02 file of 001002 in the FTP folder; the
        // others stay in CapturedFiles.
        station_.FF(kSession, "001002", "20190422_220112_000_0000000");
        station_.FF(kSession, "001001", "20190422_220112_000_0000000");
        station_.FF(kSession, "001001", "20190422_230005_000_0001024");
        station_.FF(kSession, "001002", "20190423_000002_000_0002048");
        station_.FF(kSession, "001001", "20190423_003000_000_0002560");
        // The archived detect file names a CAL file that has no match in Cal/. Only the confirmed
        // file's CAL names are expected in the FTP folder.
        station_.Write("ArchivedFiles/" + s + "/" + kDetect, "archived\r\nCAL_001001_20190401_000000_000.txt\r\n");
        // The subset file here and the pre-confirmation file below are absent from the expected
        // FTP tree, so they check what packaging leaves out.
        station_.Write("ArchivedFiles/" + s + "/FTPdetectinfo_0002_2019_04_22_22_01_12_Subset1.txt", "subset");
        station_.Write("ArchivedFiles/" + s + "/CameraTimeOffsets.txt", "offsets");
        // The confirmed file names its CAL files with the padding blanks lines may carry.
        station_.Write("ConfirmedFiles/" + s + "/" + kDetect,
                       "Meteor Count = 000002\r\nCAL_001001_20190423_010000_000.txt   \r\n"
                       "CAL_001002_20190423_010000_000.txt \r\n");
        station_.Write("ConfirmedFiles/" + s + "/FTPdetectinfo_0002_pre-confirmation.txt", "pre");
        station_.Write("ConfirmedFiles/" + s + "/User_Notables_001001001002_" + s + ".txt", "clouds\r\n");
        station_.Write("ConfirmedFiles/" + s + "/JPEGs/a.jpg", "jpeg");
        // These match the confirmed file's CAL names once their trailing blanks are trimmed; both
        // are expected in the FTP folder.
        station_.Write("Cal/CAL_001001_20190423_010000_000.txt", "cal1");
        station_.Write("Cal/CAL_001002_20190423_010000_000.txt", "cal2");
        // Logged back as "Str_Line : IncludeExtraBinFiles=true", next to the extra BinSearch lines
        // the first test looks for.
        station_.Write("OrviGUI.ini", "IncludeExtraBinFiles=true\r\n");
        // An existing session log; the first test expects the moved log to start with these lines.
        station_.Write(std::string("logs/OrviGUI_") + kSubmission + ".log", "earlier lines\r\n");
        // The copy of an accepted track's FF file, which the real ffsheet makes its sheet of.
        RealFF("ConfirmedFiles/" + s, "FF_001001_20190422_230005_000_0001024.bin");
    }
    std::string Confirmed() const { return station_.Path() + "/ConfirmedFiles/" + kSession; }
    std::string Submission() const { return station_.Path() + "/SubmissionFiles/" + kSubmission; }
    // Gathers the relative path of every file and folder under folder, recursively. A missing
    // folder gives an empty set rather than an error, so a removed tree compares equal to an empty
    // one.
    std::set<std::string> Tree(const std::string& folder) const {
        std::set<std::string> names;
        if (!fs::exists(folder)) return names;
        for (const auto& entry : fs::recursive_directory_iterator(folder)) {
            names.insert(fs::relative(entry.path(), folder).string());
        }
        return names;
    }
    // Sets the session and both cameras and clears the CAL line list before a handler runs. It
    // takes the controller, so it only works inside a Press body.
    void Select(OrviGui& gui) {
        gui.State().Str_Session = kSession;
        gui.State().Cameralist = {"001001", "001002"};
        gui.State().CalLineList.reset();
    }
};

// After one SubmissionClick, the FTP folder holds exactly these eight files, and the session's
// three folders have moved under the submission folder.
TEST_F(Packaging, TheFTPFolderHoldsExactlyTheSubmissionAndTheSessionMovesIn) {
    ASSERT_EQ(Press([&](OrviGui& gui) {
                  Select(gui);
                  gui.SubmissionClick();
              }),
              0);
    EXPECT_EQ(Tree(Submission() + "/FTP"),
              (std::set<std::string>{kDetect, "CAL_001001_20190423_010000_000.txt", "CAL_001002_20190423_010000_000.txt",
                                     "CameraTimeOffsets.txt", kSheet,
                                     std::string("User_Notables_001001001002_") + kSession + ".txt",
                                     "FF_001001_20190422_230005_000_0001024.bin",
                                     "FF_001002_20190423_000002_000_0002048.bin"}));
    // The first 21 characters are "Meteor Count = 000002". A match proves the confirmed copy was
    // taken, not the archived one, which starts with "archived".
    EXPECT_EQ(ReadFile(Submission() + "/FTP/" + kDetect).substr(0, 21), "Meteor Count = 000002");
    EXPECT_FALSE(fs::exists(station_.Folder() / "CapturedFiles" / kSession));
    EXPECT_FALSE(fs::exists(station_.Folder() / "ArchivedFiles" / kSession));
    EXPECT_FALSE(fs::exists(Confirmed()));
    EXPECT_TRUE(fs::exists(Submission() + "/CapturedFiles/" + kSession + "/FF_001001_20190422_220112_000_0000000.bin"));
    EXPECT_TRUE(fs::exists(Submission() + "/ArchivedFiles/" + kSession + "/CameraTimeOffsets.txt"));
    EXPECT_TRUE(fs::exists(Submission() + "/ConfirmedFiles/" + kSession + "/JPEGs/a.jpg"));
    // The session's log moved along and goes on there.
    const std::string log = ReadFile(Submission() + "/Logs/OrviGUI_" + kSubmission + ".log");
    // Finding "earlier lines" at offset 0 shows the log was moved and then appended to, not
    // started afresh.
    EXPECT_EQ(log.rfind("earlier lines", 0), 0u) << log;
    // Each line only has to appear somewhere. Each BinSearch pattern keeps an hhmmss with its last
    // digit left open: _23000?_ matches the 230005 capture and _00000?_ matches the 000002 one.
    for (const std::string& line :
         {std::string("Str_Line : IncludeExtraBinFiles=true"), std::string("BinSearch : _23000?_"),
          std::string("BinSearch : _00000?_"), std::string("BinSearch : _01000?_"),
          "CapturedFiles moved to Submission OK :" + station_.Path() + "/CapturedFiles/" + kSession,
          std::string("Result Move Confirmed : -1"), "ParamString : " + Confirmed() + " 4 1",
          std::string("ffsheet terminated")}) {
        EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
    }
}

// MoveToWorkingDirClick must undo packaging: each station tree is recorded before the press and
// must come back unchanged.
TEST_F(Packaging, MoveToWorkingDirRestoresTheTree) {
    const std::set<std::string> captured = Tree(station_.Path() + "/CapturedFiles");
    const std::set<std::string> archived = Tree(station_.Path() + "/ArchivedFiles");
    std::set<std::string> confirmed = Tree(station_.Path() + "/ConfirmedFiles");
    confirmed.insert(std::string(kSession) + "/" + kSheet);  // the thumbnails stay with it
    ASSERT_EQ(Press([&](OrviGui& gui) {
                  Select(gui);
                  gui.SubmissionClick();
                  gui.MoveToWorkingDirClick();
              }),
              0);
    EXPECT_EQ(Tree(station_.Path() + "/CapturedFiles"), captured);
    EXPECT_EQ(Tree(station_.Path() + "/ArchivedFiles"), archived);
    EXPECT_EQ(Tree(station_.Path() + "/ConfirmedFiles"), confirmed);
    // The submission folder is removed as a whole, not just emptied.
    EXPECT_FALSE(fs::exists(Submission()));
    const std::string log = ReadFile(station_.Path() + "/logs/OrviGUI_" + kSubmission + ".log");
    EXPECT_NE(log.find("Submission CapturedFiles moved to CapturedFiles OK :"), std::string::npos) << log;
    EXPECT_NE(log.find("Submission Logs moved to Logs OK :"), std::string::npos) << log;
}

// The pipeline writes to the session's own log: packaging moves it into the submission and
// writes on there, never again under logs/; the way back joins it with a log of the same name
// that another run left in logs/, so nothing of it stays behind.
TEST_F(Packaging, TheSessionsLogMovesAlongAndComesBackWhole) {
    const std::string stationLog = station_.Path() + "/logs/OrviGUI_" + kSubmission + ".log";
    const std::string packagedLog = Submission() + "/Logs/OrviGUI_" + kSubmission + ".log";
    ASSERT_EQ(Press([&](OrviGui& gui) {
                  Select(gui);
                  // Points the station's log at the session's log in logs/, so the line written
                  // next lands in the file that packaging moves.
                  station::SetLogFileName(stationLog);
                  station::WriteLogLine("before packaging");
                  gui.SubmissionClick();
                  // Checked between the two handlers: the log has left logs/, and the packaged
                  // copy carries the move's result.
                  EXPECT_FALSE(fs::exists(stationLog));
                  EXPECT_NE(ReadFile(packagedLog).find("Result Move Files: 0"), std::string::npos);
                  // A log of the same name made by another run, which the move back must join with
                  // rather than overwrite.
                  station_.Write(std::string("logs/OrviGUI_") + kSubmission + ".log", "another run's line\r\n");
                  gui.MoveToWorkingDirClick();
              }),
              0);
    EXPECT_FALSE(fs::exists(Submission())) << Log();
    const std::string log = ReadFile(stationLog);
    // Each search starts at the previous match, so the lines must occur in this order. The other
    // run's line therefore comes first, with the returned log appended after it.
    size_t at = 0;
    for (const std::string& line : {std::string("another run's line"), std::string("earlier lines"),
                                    std::string("before packaging"), std::string("Result Move Files: 0"),
                                    std::string("--------------------MoveToWorkingDirClick-------------"),
                                    std::string("Submission Logs moved to Logs OK :")}) {
        const size_t found = log.find(line, at);
        ASSERT_NE(found, std::string::npos) << "missing or out of order: " << line << "\n" << log;
        at = found;
    }
    // Exactly one file in logs/ carries the submission name, so the moved log was not left beside
    // the other run's log as a second file.
    int named = 0;
    for (const auto& entry : fs::directory_iterator(station_.Folder() / "logs"))
        if (entry.path().filename().string().find(kSubmission) != std::string::npos) ++named;
    EXPECT_EQ(named, 1);
}

// A cancelled choice, or a folder not named as a session, keeps the session chosen before: the
// packaging that follows takes that session, and only its folders move.
TEST_F(Packaging, ACancelledOrOddChoiceKeepsTheSessionChosenBefore) {
    // Carries the session's timestamp but not the session form, because of its prefix.
    const std::string odd = std::string("my night ") + kSession;
    // Captures under the odd name, which must stay where they are.
    station_.FF(odd, "001001", "20190422_220112_000_0000000");
    ASSERT_EQ(Press(
                  [&](OrviGui& gui) {
                      Select(gui);
                      // The answers are used in order: "cancel" here, then the odd folder name for
                      // the second choice, then OK for the dialog that follows.
                      gui.ChooseSessionClick();
                      EXPECT_EQ(gui.State().Str_Session, kSession);
                      gui.ChooseSessionClick();
                      EXPECT_EQ(gui.State().Str_Session, kSession);
                      gui.SubmissionClick();
                  },
                  "cancel\nanswer " + odd + "\nanswer OK\n"),
              0);
    // One submission folder exists, and every entry under SubmissionFiles lies inside it, so
    // nothing was packaged for the odd folder.
    EXPECT_EQ(Tree(station_.Path() + "/SubmissionFiles").count(kSubmission), 1u);
    for (const std::string& entry : Tree(station_.Path() + "/SubmissionFiles")) {
        EXPECT_EQ(entry.rfind(kSubmission, 0), 0u) << entry;
    }
    EXPECT_TRUE(fs::exists(station_.Folder() / "CapturedFiles" / odd / "FF_001001_20190422_220112_000_0000000.bin"));
    EXPECT_TRUE(fs::exists(Submission() + "/CapturedFiles/" + kSession));
    ExpectInOrder({"No session chosen: the session " + std::string(kSession) + " stays selected",
                   "Message box (Warning) : The session folder \"" + odd +
                       "\" is not named YYYY_MM_DD_hh_mm_ss: it cannot be packaged; the session " + kSession +
                       " stays selected"});
}

// What the status says after a handler that could not do its work.
struct StatusCase {
    // Prints the case and names the instantiated test.
    const char* name;
    // Runs inside the handler after Select; it gets the station so it can plant files between
    // handlers.
    std::function<void(OrviGui&, const Station&)> body;
    std::string answers;
    // Built from the station, because the expected paths lie in its temporary folder.
    std::function<std::string(const Station&)> status;  // its start
};

// Makes GoogleTest show a failing case by its name instead of its bytes.
void PrintTo(const StatusCase& c, std::ostream* out) { *out << c.name; }

class StatusTexts : public Packaging, public ::testing::WithParamInterface<StatusCase> {};

TEST_P(StatusTexts, SayWhatHappened) {
    const StatusCase& c = GetParam();
    Set("ORVI_FTP_PASSWORD", "status-texts");
    // Replaces the fixture's settings with FTP settings only, so IncludeExtraBinFiles is unset in
    // these cases.
    station_.Write("OrviGUI.ini", "ftpsite=127.0.0.1:9\r\nftpuser=station\r\nftpdir=a\r\n");
    ASSERT_EQ(Press(
                  [&](OrviGui& gui) {
                      Select(gui);
                      c.body(gui, station_);
                  },
                  c.answers),
              0);
    const std::string expected = c.status(station_);
    // Only the status's start is compared, so cases can stop at text such as "(" before a varying
    // error detail.
    EXPECT_EQ(gui_->Form().Text("ProgramStatus").substr(0, expected.size()), expected) << Log();
}

// Builds the same path as Submission, but as a free function usable from the cases' lambdas, which
// have no fixture.
std::string SubmissionOf(const Station& station) { return station.Path() + "/SubmissionFiles/" + kSubmission; }

INSTANTIATE_TEST_SUITE_P(
    Handlers, StatusTexts,
    ::testing::Values(
        StatusCase{"FtpBeforePackaging", [](OrviGui& gui, const Station&) { gui.FTPClick(); }, "answer OK\n",
                   [](const Station& station) {
                       return std::string("Not sent : The session ") + kSession +
                              " is not packaged: there is no folder " + SubmissionOf(station);
                   }},
        StatusCase{"MoveToSubmissionTwice",
                   [](OrviGui& gui, const Station&) {
                       // The second press finds the session's captured folder already moved into
                       // the submission.
                       gui.SubmissionClick();
                       gui.SubmissionClick();
                   },
                   "answer OK\n",
                   [](const Station& station) {
                       return "Not packaged : There is no session folder " + station.Path() + "/CapturedFiles/" +
                              kSession + "; the session is packaged already in " + SubmissionOf(station);
                   }},
        StatusCase{"AZipThatCannotBeWritten",
                   [](OrviGui& gui, const Station& station) {
                       gui.SubmissionClick();
                       // A plain file named Submitted stands where the zip's folder would be made,
                       // so writing the zip fails.
                       station.Write("Submitted", "a file where the folder should be");
                       gui.FTPClick();
                   },
                   "answer OK\n",
                   [](const Station&) {
                       return std::string("Not sent : the zip of ") + kSubmission + " could not be written (";
                   }},
        StatusCase{"AFailedLeftoverWithoutASession",
                   [](OrviGui& gui, const Station& station) {
                       // An earlier zip waits to be sent. The session is then cleared after
                       // Select, and two OK answers cover the dialogs.
                       station.Write("Submitted/2019_04_20_001001_22_01_12_01.zip", "an earlier zip");
                       gui.State().Str_Session.clear();
                       gui.FTPClick();
                   },
                   "answer OK\nanswer OK\n",
                   [](const Station&) {
                       return std::string("Not sent : No session chosen; 1 zip waits in Submitted for the next press "
                                          "(FTP Upload Error:");
                   }},
        StatusCase{"ArchiveWithNothingToArchive", [](OrviGui& gui, const Station&) { gui.ArchiveZipClick(); },
                   "answer 14\ncancel\nanswer No\n",
                   [](const Station&) { return std::string("Nothing to archive : no submission older than 14 days"); }}),
    [](const ::testing::TestParamInfo<StatusCase>& info) { return std::string(info.param.name); });

// Runs without Select, so the camera list and the log file name must come from the chosen session
// alone.
TEST_F(Packaging, ChooseSessionLogsBesideTheStationsLogsUntilTheSessionIsPackaged) {
    ASSERT_EQ(Press([&](OrviGui& gui) { gui.ChooseSessionClick(); }, std::string("answer ") + kSession + "\n"), 0);
    // Listed in ascending order, though the first FF file written belongs to 001002.
    EXPECT_EQ(gui_->State().Cameralist, (std::vector<std::string>{"001001", "001002"}));
    // Until packaging, the session log stays in the station's logs/ folder.
    EXPECT_EQ(station::LogFileName(), station_.Path() + "/logs/OrviGUI_" + kSubmission + ".log");
    EXPECT_EQ(gui_->Form().Text("Session"), std::string("session : ") + kSession);
}

}  // namespace
}  // namespace orvigui::testing
