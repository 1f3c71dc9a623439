/*
 * Runs the OrviGui program as its own process on a Station folder through RunOrviGui, driven by an
 * input script whose lines press buttons, answer or cancel boxes, save dumps of the window and
 * close it. RunOrviGui yields the exit code: 97 when the script runs out or answers outside a
 * list, and 96 when nobody can answer. Saved dumps are read back with DumpOf for a control's text
 * and visibility. The station log, the files below the station and an ORVI_RECORDER_LOG records
 * file show what each press did or refused to do.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <map>

#include "base/file_locks.h"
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
    // The cameras are written out of order; the label lists them sorted.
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
    // These four controls are hidden until ManualMode is pressed. The ASSERT makes a missing
    // control fail here rather than when it is dereferenced.
    for (const char* hidden : {"ProgressBar1", "AbProgressBar1", "Label3", "ManualMode"}) {
        ASSERT_TRUE(DumpOf(start, hidden)) << hidden;
        EXPECT_FALSE(DumpOf(start, hidden)->visible) << hidden;
    }
    EXPECT_EQ(DumpOf(start, "ArchiveZip")->text, " Archive Old Sessions");
    EXPECT_EQ(DumpOf(start, "oneSession")->text, "1 session");
    // The first press of ManualMode shows it, and the second press hides it again.
    EXPECT_TRUE(DumpOf(ReadFile(shots / "manual.txt"), "ManualMode")->visible);
    EXPECT_FALSE(DumpOf(ReadFile(shots / "hidden.txt"), "ManualMode")->visible);
    // A PNG larger than 1000 bytes is taken as a real picture of the window.
    EXPECT_GT(fs::file_size(shots / "start.png"), 1000u);
    EXPECT_GT(fs::file_size(shots / "manual.png"), 1000u);
    std::string log = station.Log();
    // The log opens with the separator line; later lines carry a prefix before ": ".
    EXPECT_EQ(log.rfind("//----------------------------------------------------------------------------//\r\n", 0), 0u);
    EXPECT_NE(log.find(": -------procedure FormCreate-----------\r\n"), std::string::npos);
    // The selected session is logged as well, on a line ending in CRLF.
    EXPECT_NE(log.find(std::string(": Selected Session : ") + kSession + "\r\n"), std::string::npos);
}

TEST(OrviGuiProgram, CrLfSettingsGiveTheStationCamera) {
    Station station("crlf");
    // The session exists but has no FF file of any camera, so the label says Nothing Captured!,
    // while the CRLF-ended setting still gives 1001.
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
    // "10O1" holds the letter O, so it is not a number. The script's OK answers the error box
    // raised in FormCreate, and the window then runs on.
    station.Write("OrviGUI.ini", "1st_Camera_number=10O1\r\n");
    fs::path shots = station.Root() / "shots";
    ASSERT_EQ(RunOrviGui(station, "answer OK\npress ManualMode\nsave after\nclose\n", shots), 0);
    EXPECT_TRUE(DumpOf(ReadFile(shots / "after.txt"), "ManualMode")->visible);
    std::string log = station.Log();
    std::string message = station.Path() + "/OrviGUI.ini line 1: the value of 1st_Camera_number= \"10O1\"";
    // The same text is logged as the exception and shown in the error box; it names the file, the
    // line and the value.
    EXPECT_NE(log.find("Exception in FormCreate : " + message), std::string::npos) << log;
    EXPECT_NE(log.find("Message box (Error) : " + message), std::string::npos) << log;
}

TEST(OrviGuiProgram, AScriptThatRunsOutFailsTheRun) {
    Station station("runout");
    station.Session(kSession);
    station.Write("OrviGUI.ini", "1st_Camera_number=1001\r\n");
    // The script ends without close, and the run ends with 97.
    EXPECT_EQ(RunOrviGui(station, "save start\n", station.Root() / "shots"), 97);
}

// Every file below the folder with its size, but the logs.
std::map<std::string, uintmax_t> FilesBelow(const fs::path& folder) {
    std::map<std::string, uintmax_t> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        const std::string name = fs::relative(entry.path(), folder).string();
        // Relative names that start with logs are left out, meaning the logs folder and everything
        // below it, because every run writes there.
        if (name.rfind("logs", 0) != 0) files[name] = entry.is_regular_file() ? entry.file_size() : 0;
    }
    return files;
}

// On a station with no captured session, Choose Session cancelled: every button that acts on
// the session refuses with a message and the status, starts nothing and moves nothing.
TEST(OrviGuiProgram, WithoutASessionTheSessionsButtonsRefuse) {
    Station station("no_session");
    const std::string s = "2019_04_21_22_01_12";
    station.Write("OrviGUI.ini", "1st_Camera_number=101\r\n");
    // CapturedFiles exists but holds no session. The files of session s and of an older submission
    // give the buttons something they could act on if they ignored that no session was chosen.
    std::filesystem::create_directories(station.Folder() / "CapturedFiles");
    station.Write("ArchivedFiles/" + s + "/FTPdetectinfo_000101_" + s + ".txt", "Meteor Count = 000001\r\n");
    station.Write("ConfirmedFiles/" + s + "/User_Notables_000101_" + s + ".txt", "notes\r\n");
    station.Write("SubmissionFiles/2019_04_20_000101_22_01_12/FTP/FTPdetectinfo_000101_x.txt", "packaged\r\n");
    for (const char* program : {"spotterbatch", "platerefit", "clipreel"}) station.Program(program);
    const fs::path records = station.Root() / "records.txt";
    const std::map<std::string, uintmax_t> before = FilesBelow(station.Folder());
    // Each pair holds a button's caption and the words its refusal starts with.
    const std::pair<const char*, const char*> buttons[] = {
        {"Move To Submission", "Not packaged"}, {"Move To WorkingDir", "Not moved back"}, {"FTP", "Not sent"},
        {"Reprocess", "Not reprocessed"},       {"Auto Cal", "Not calibrated"},          {"User Notables", "Not started"},
        {"Clip Reel", "Not started"}};
    for (const auto& [caption, what] : buttons) {
        SCOPED_TRACE(caption);
        const fs::path shots = station.Root() / "shots";
        // Each round is a new run: show the manual buttons, cancel Choose Session so that none is
        // chosen, press the button and acknowledge its error box.
        ASSERT_EQ(RunOrviGui(station,
                             "press ManualMode\npress Choose Session\ncancel\npress " + std::string(caption) +
                                 "\nanswer OK\nsave after\nclose\n",
                             shots, {{"ORVI_RECORDER_LOG", records.string()}}),
                  0)
            << ReadFile(station.Root() / "stderr.txt");
        const std::string refusal = std::string(what) + " : No session chosen";
        EXPECT_EQ(DumpOf(ReadFile(shots / "after.txt"), "ProgramStatus")->text, refusal);
        EXPECT_NE(station.Log().find("Message box (Error) : " + refusal), std::string::npos) << station.Log();
        // No records file exists, so none of the programs readied above was started.
        EXPECT_FALSE(fs::exists(records)) << ReadFile(records);
        EXPECT_EQ(FilesBelow(station.Folder()), before);
        // Removes this round's logs, so the next round starts with an empty logs folder.
        for (const auto& entry : fs::directory_iterator(station.Folder() / "logs")) fs::remove(entry.path());
    }
}

// User Notables on the session selected at start-up (chosen, so not "No session chosen"): with
// no review yet it says so; reviewed in an earlier run, its notes open in the editor.
TEST(OrviGuiProgram, UserNotablesOfTheSessionSelectedAtStart) {
    const std::string notes = std::string("ConfirmedFiles/") + kSession + "/User_Notables_001001_" + kSession + ".txt";
    // Two cases, each on a fresh station: no review folder at all, and notes written by an earlier
    // run.
    const struct {
        const char* what;
        bool reviewed;
        const char* answer;
        std::string logged;
    } cases[] = {
        {"no review yet", false, "answer OK\n",
         std::string("Message box (Information) : No review yet of the session ") + kSession + ": there is no folder "},
        {"reviewed before", true, "answer Seen from the roof.\n", "Notes saved"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Station station("notables");
        station.FF(kSession, "001001", "20190422_220112_000_0000000");
        if (c.reviewed) station.Write(notes, "Two bright meteors.\r\n");
        ASSERT_EQ(RunOrviGui(station, "press ManualMode\npress User Notables\n" + std::string(c.answer) + "close\n",
                             station.Root() / "shots"),
                  0)
            << ReadFile(station.Root() / "stderr.txt");
        const std::string log = station.Log();
        // The session picked at start-up counts as chosen.
        EXPECT_EQ(log.find("No session chosen"), std::string::npos) << log;
        EXPECT_NE(log.find(c.logged), std::string::npos) << log;
        if (c.reviewed) {
            // The answer is added below the notes as a CRLF-ended line.
            EXPECT_EQ(ReadFile(station.Folder() / notes), "Two bright meteors.\r\nSeen from the roof.\r\n");
        }
    }
}

// A session whose capture still runs (its run holds its capture log, as a capture does until its
// last line) is neither run nor packaged: each run button says so and leaves every file as it
// was; once the capture has ended, the same press packages it.
TEST(OrviGuiProgram, ASessionStillBeingCapturedIsLeftAlone) {
    Station station("capturing");
    station.Write("OrviGUI.ini", "1st_Camera_number=1001\r\n");
    station.FF(kSession, "001001", "20190422_220112_000_0000000");
    station.Write("ArchivedFiles/" + std::string(kSession) + "/FTPdetectinfo_001001_" + kSession + ".txt",
                  "Meteor Count = 000000\r\n");
    // CaptureRuns.txt names the capture log and the camera. Holding that log in use is what marks
    // the session as still being captured.
    station.Write("CapturedFiles/" + std::string(kSession) + "/CaptureRuns.txt", "CaptureStats.log 1001\r\n");
    const fs::path log = station.Folder() / "CapturedFiles" / kSession / "CaptureStats.log";
    station.Write(fs::relative(log, station.Folder()).string(), "capturing\r\n");
    std::FILE* running = std::fopen(log.c_str(), "rb");
    // fopen must succeed, and the open file stays marked in use until the fclose below.
    ASSERT_TRUE(running != nullptr && os::MarkInUse(fileno(running)));
    for (const std::string program : {"binaudit", "platerefit", "spotterbatch", "trackvet"}) station.Program(program);
    const fs::path records = station.Root() / "records.txt";
    const std::map<std::string, uintmax_t> before = FilesBelow(station.Folder());
    const std::string refusal = "The session " + std::string(kSession) + " is still being captured";
    // Each row holds the script, the status expected after it, and the line expected in the log.
    const struct {
        const char* script;
        std::string status;  // "" : the status is not looked at
        std::string logged;
    } presses[] = {
        {"press 1 session\nanswer OK\n", "Not run : " + refusal, "Message box (Error) : Not run : " + refusal},
        {"press FullAuto\n", "", "Session " + std::string(kSession) + " skipped : " + refusal},
        {"press ManualMode\npress Move To Submission\nanswer OK\n", "Not packaged : " + refusal,
         "Message box (Error) : Not packaged : " + refusal},
    };
    // After each refused press, nothing was started and every file outside the logs is as it was
    // before.
    for (const auto& press : presses) {
        SCOPED_TRACE(press.script);
        const fs::path shots = station.Root() / "shots";
        ASSERT_EQ(RunOrviGui(station, std::string(press.script) + "save after\nclose\n", shots,
                             {{"ORVI_RECORDER_LOG", records.string()}}),
                  0)
            << ReadFile(station.Root() / "stderr.txt");
        if (!press.status.empty()) {
            // The FullAuto row skips this check; its refusal shows only in the log, as a skipped
            // session.
            EXPECT_EQ(DumpOf(ReadFile(shots / "after.txt"), "ProgramStatus")->text, press.status);
        }
        EXPECT_NE(station.Log().find(press.logged), std::string::npos) << station.Log();
        EXPECT_FALSE(fs::exists(records)) << ReadFile(records);
        EXPECT_EQ(FilesBelow(station.Folder()), before);
        for (const auto& entry : fs::directory_iterator(station.Folder() / "logs")) fs::remove(entry.path());
    }

    // Releasing the log ends the capture, and the same Move To Submission press now packages the
    // session.
    std::fclose(running);
    ASSERT_EQ(RunOrviGui(station, "press ManualMode\npress Move To Submission\nclose\n", station.Root() / "shots"), 0)
        << ReadFile(station.Root() / "stderr.txt");
    EXPECT_TRUE(fs::exists(station.Folder() / "SubmissionFiles/2019_04_22_001001_22_01_12/CapturedFiles" / kSession))
        << station.Log();
}

// The text of every log below the folder (the station's and those moved into submissions).
std::string LogsBelow(const fs::path& folder) {
    std::string text;
    // Only .log files count, and their texts are joined in the order the iterator visits them.
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.path().extension() == ".log") text += ReadFile(entry.path());
    return text;
}

// The live viewers' snapshot folder beside the session in CapturedFiles (listed before it) is no
// session: the start-up selects the session and warns of nothing, packaging takes the session
// and leaves the folder as it was, and Choose Session does not offer it.
TEST(OrviGuiProgram, ALiveViewersSnapshotFolderIsNoSession) {
    Station station("snapshots");
    station.Write("OrviGUI.ini", "1st_Camera_number=1001\r\n");
    // The snapshot folder's name sorts before the session 2019_04_22_22_01_12, so a listing meets
    // it first.
    const std::string snapshots = "2019_04_21_Snapshots";
    station.Write("CapturedFiles/" + snapshots + "/Snapshot_0001.bmp", "BM a snapshot");
    station.FF(kSession, "001001", "20190422_220112_000_0000000");
    station.Write("ArchivedFiles/" + std::string(kSession) + "/FTPdetectinfo_001001_" + kSession + ".txt",
                  "Meteor Count = 000000\r\n");
    const fs::path shots = station.Root() / "shots";
    ASSERT_EQ(RunOrviGui(station, "save start\npress ManualMode\npress Move To Submission\nclose\n", shots), 0)
        << ReadFile(station.Root() / "stderr.txt");
    const std::string start = ReadFile(shots / "start.txt");
    EXPECT_EQ(DumpOf(start, "Session")->text, std::string("Selected Session : ") + kSession);
    // The status is empty at start: there is no warning about the snapshot folder.
    EXPECT_EQ(DumpOf(start, "ProgramStatus")->text, "");
    EXPECT_TRUE(fs::exists(station.Folder() / "SubmissionFiles/2019_04_22_001001_22_01_12/CapturedFiles" / kSession /
                           "FF_001001_20190422_220112_000_0000000.bin"))
        << LogsBelow(station.Folder());
    // After packaging, only the snapshot folder is left in CapturedFiles, and its file is
    // unchanged.
    std::vector<std::string> captured;
    for (const auto& entry : fs::directory_iterator(station.Folder() / "CapturedFiles"))
        captured.push_back(entry.path().filename().string());
    EXPECT_EQ(captured, std::vector<std::string>{snapshots});
    EXPECT_EQ(ReadFile(station.Folder() / "CapturedFiles" / snapshots / "Snapshot_0001.bmp"), "BM a snapshot");
    // No log names the snapshot folder at all.
    EXPECT_EQ(LogsBelow(station.Folder()).find("Snapshots"), std::string::npos) << LogsBelow(station.Folder());

    // Not offered: a script that chooses it answers outside the list (exit code 97).
    EXPECT_EQ(RunOrviGui(station, "press ManualMode\npress Choose Session\nanswer " + snapshots + "\nclose\n", shots), 97);
    // The run's standard output tells why the answer was refused.
    EXPECT_NE(ReadFile(station.Root() / "stdout.txt").find("answers \"" + snapshots + "\", which is not in the list"),
              std::string::npos)
        << ReadFile(station.Root() / "stdout.txt");
}

// A night's detection file that is empty (a detector that failed on a full disk leaves one) is
// no detection file: it is never shown, packaged or sent as the night's.
TEST(OrviGuiProgram, AnEmptyDetectionFileIsNotTheNights) {
    Station station("empty_detections");
    station.Write("OrviGUI.ini", "1st_Camera_number=1001\r\n");
    station.FF(kSession, "001001", "20190422_220112_000_0000000");
    const std::string empty = "ArchivedFiles/" + std::string(kSession) + "/FTPdetectinfo_001001_" + kSession + ".txt";
    // An empty file lies where the night's detection file would be.
    station.Write(empty, "");
    const fs::path shots = station.Root() / "shots";
    ASSERT_EQ(RunOrviGui(station, "save start\npress ManualMode\npress Move To Submission\npress FTP\nsave after\nclose\n",
                         shots),
              0)
        << ReadFile(station.Root() / "stderr.txt");
    // The label shows no file, so the empty file was not taken.
    EXPECT_EQ(DumpOf(ReadFile(shots / "start.txt"), "DetectInfoLabel")->text, "DetectInfoFile : ");
    EXPECT_NE(station.Log().find("is no detection file (it does not begin with its Meteor Count line) : not taken"),
              std::string::npos)
        << station.Log();
    const std::string submission = "2019_04_22_001001_22_01_12";
    // Packaging went on without the file, but FTP refuses a submission whose FTP folder has no
    // detection file.
    EXPECT_EQ(DumpOf(ReadFile(shots / "after.txt"), "ProgramStatus")->text,
              "Not sent : " + submission + " has no detection file in its FTP folder");
    // No file in the FTP folder may start with FTPdetectinfo; rfind at 0 tests that prefix.
    for (const auto& entry : fs::directory_iterator(station.Folder() / "SubmissionFiles" / submission / "FTP")) {
        EXPECT_EQ(entry.path().filename().string().rfind("FTPdetectinfo", 0), std::string::npos) << entry.path();
    }
    // Nothing reached Submitted.
    EXPECT_FALSE(fs::exists(station.Folder() / "Submitted"));
}

// platesky's copy ("...C.txt", beside the file) left by a run cut short sorts after the night's
// file: it is never taken, checked or sent as the night's file.
TEST(OrviGuiProgram, APlateskyCopyLeftBehindIsNotTheNights) {
    Station station("applied_copy");
    station.Write("OrviGUI.ini", "1st_Camera_number=1001\r\n");
    station.FF(kSession, "001001", "20190422_220112_000_0000000");
    const std::string night = "ArchivedFiles/" + std::string(kSession) + "/FTPdetectinfo_001001_" + kSession;
    station.Write(night + ".txt", "Meteor Count = 000000\r\nthe night's file\r\n");
    station.Write(night + "C.txt", "Meteor Count = 000000\r\nthe copy\r\n");
    const fs::path shots = station.Root() / "shots";
    ASSERT_EQ(RunOrviGui(station, "save start\npress ManualMode\npress Move To Submission\nclose\n", shots), 0)
        << ReadFile(station.Root() / "stderr.txt");
    // The label names the night's file, not the copy.
    EXPECT_EQ(DumpOf(ReadFile(shots / "start.txt"), "DetectInfoLabel")->text,
              "DetectInfoFile : " + (station.Folder() / (night + ".txt")).string());
    EXPECT_NE(station.Log().find("platesky's copy, no detection file of the night : "), std::string::npos)
        << station.Log();
    const fs::path ftp = station.Folder() / "SubmissionFiles" / "2019_04_22_001001_22_01_12" / "FTP";
    // The FTP folder holds the night's text, and none of its files ends in C.txt.
    EXPECT_EQ(ReadFile(ftp / ("FTPdetectinfo_001001_" + std::string(kSession) + ".txt")),
              "Meteor Count = 000000\r\nthe night's file\r\n");
    for (const auto& entry : fs::directory_iterator(ftp))
        EXPECT_EQ(entry.path().filename().string().find("C.txt"), std::string::npos) << entry.path();
}

// With no desktop and no input script nobody can answer OrviGUI: what it would wait for goes
// to standard error and it ends with code 96, instead of waiting for ever in silence.
TEST(OrviGuiProgram, WithNobodyToAnswerItSaysWhatItWaitsForAndEnds) {
    struct Case {
        const char* name;
        bool station;      // a station with a session and its settings; else an empty folder
        std::string says;  // on standard error, after "OrviGUI: "
    };
    // In the empty folder, reading fails at start; on the station, the window opens and waits for
    // a press. In both cases the wait is named on standard error.
    for (const Case& c : {Case{"empty", false, "Error : cannot read the file "},
                          Case{"station", true, "the window \"Orvi GUI 1.0\" waits for a button to be pressed"}}) {
        SCOPED_TRACE(c.name);
        Station station(std::string("nobody_") + c.name);
        if (c.station) {
            station.FF(kSession, "001001", "20190422_220112_000_0000000");
            station.Write("OrviGUI.ini", "1st_Camera_number=1001\r\n");
        }
        // std::nullopt unsets these variables for the run, which leaves it with no input script
        // and no desktop.
        const std::optional<int> code = RunOrviGui(station, "", station.Root() / "shots",
                                                   {{"ORVI_INPUT_SCRIPT", std::nullopt},
                                                    {"DISPLAY", std::nullopt},
                                                    {"WAYLAND_DISPLAY", std::nullopt}});
        // The run has to end by itself; an empty result means it did not.
        ASSERT_TRUE(code.has_value()) << "OrviGUI did not end";
        EXPECT_EQ(*code, 96);
        const std::string said = ReadFile(station.Root() / "stderr.txt");
        // Each case gives its own reason after the "OrviGUI: " prefix, followed by the common line
        // saying why it ends.
        EXPECT_NE(said.find("OrviGUI: " + c.says), std::string::npos) << said;
        EXPECT_NE(said.find("OrviGUI: nobody can answer (no desktop and no input script ORVI_INPUT_SCRIPT): it ends"),
                  std::string::npos)
            << said;
    }
}

}  // namespace
