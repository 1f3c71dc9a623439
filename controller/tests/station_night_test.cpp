// A night at a station made by scripts/make-station, run from OrviGUI: the capture button runs
// the station's grab2255 on the simulated sky for a minute of a sped-up clock; the next morning
// FullAuto checks, calibrates, confirms (trackvet, scripted), packages, uploads and mails the
// night to local FTP and SMTP servers. The outside programs are the stand-ins make-station puts
// beside grab2255; everything else is the suite's own.
#include <fnmatch.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "controller/tests/station_fixture.h"
#include "platform/kit/input_script.h"
#include "tests/servers/local_servers.h"
#include "tests/support/child.h"
#include "tests/support/ff/ff_writer.h"
#include "tests/support/files.h"
#include "tests/support/temp_folder.h"
#include "tests/support/wait.h"

namespace fs = std::filesystem;
using orvigui::testing::ZipEntryNames;

namespace {

const char kFtpPassword[] = "night-ftp-Pass-2121";
const char kMailPassword[] = "night-mail-Pass-2525";
const char kNotes[] = "Clear sky, a bright one low in the north.";
// Clock seconds per real second while the controller and its programs run.
const char kClockSpeed[] = "4";

std::vector<std::string> Subfolders(const fs::path& folder) {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder, ec))
        if (entry.is_directory()) names.push_back(entry.path().filename().string());
    return names;
}

std::vector<std::string> FilesOf(const fs::path& folder) {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder, ec))
        if (entry.is_regular_file()) names.push_back(entry.path().filename().string());
    return names;
}

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Every OrviGUI log of the station, wherever the runs left it.
std::string AllLogs(const fs::path& station) {
    std::string text;
    for (const auto& entry : fs::recursive_directory_iterator(station)) {
        const std::string name = entry.path().filename().string();
        if (entry.is_regular_file() && name.rfind("OrviGUI", 0) == 0 && entry.path().extension() == ".log")
            text += test_support::ReadAll(entry.path());
    }
    return text;
}

// The paths that a command line of the README's "Confirming a night" names (its argument, from
// the station's bin/ folder): <session> stands for a session folder's name, <cameras> for
// camera numbers, any other placeholder for any name.
std::vector<fs::path> ReadmeCommandMatches(const std::string& program, const fs::path& bin) {
    const std::string readme = test_support::ReadAll(std::string(ORVI_SOURCE_DIR) + "/README.md");
    const size_t section = readme.find("## Confirming a night");
    const std::string command = "    ./" + program + " ";
    const size_t at = readme.find(command, section);
    if (section == std::string::npos || at == std::string::npos) return {};
    const std::string argument = readme.substr(at + command.size(), readme.find('\n', at) - at - command.size());
    std::vector<fs::path> found{bin};
    for (const fs::path& part : fs::path(argument)) {
        std::string pattern = part.string();
        for (size_t open; (open = pattern.find('<')) != std::string::npos;) {
            const size_t close = pattern.find('>', open);
            const std::string name = pattern.substr(open + 1, close - open - 1);
            const std::string digits2 = "[0-9][0-9]";
            const std::string stands = name == "session" ? digits2 + digits2 + "_" + digits2 + "_" + digits2 + "_" +
                                                               digits2 + "_" + digits2 + "_" + digits2
                                       : name == "cameras" ? "[0-9]*"
                                                           : "*";
            pattern.replace(open, close - open + 1, stands);
        }
        std::vector<fs::path> next;
        for (const fs::path& folder : found) {
            if (pattern == "..") {
                next.push_back(folder / "..");
                continue;
            }
            std::error_code ec;
            for (const auto& entry : fs::directory_iterator(folder, ec))
                if (fnmatch(pattern.c_str(), entry.path().filename().c_str(), 0) == 0) next.push_back(entry.path());
        }
        found = next;
    }
    return found;
}

class StationNight : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(testservers::MakeTestCertificates(temp_ / "certs", ca_, &error)) << error;
        testservers::FtpServerOptions ftpOptions;
        ftpOptions.folder = temp_ / "ftp";
        ftpOptions.password = kFtpPassword;
        ASSERT_TRUE(ftp_.Start(ftpOptions, &error)) << error;
        fs::create_directories(ftp_.Home() + "upload");
        testservers::SmtpServerOptions smtpOptions;
        smtpOptions.folder = temp_ / "smtp";
        smtpOptions.user = "station";
        smtpOptions.password = kMailPassword;
        smtpOptions.certFile = ca_.serverCert;
        smtpOptions.keyFile = ca_.serverKey;
        ASSERT_TRUE(smtp_.Start(smtpOptions, &error)) << error;

        // The station, as an operator makes one.
        test_support::ChildOptions make;
        make.env = {{"ORVI_BIN", std::string(ORVI_BIN_DIR)},
                    {"ORVI_STATION_FTP_PORT", std::to_string(ftp_.Port())},
                    {"ORVI_STATION_SMTP_PORT", std::to_string(smtp_.Port())},
                    {"ORVI_STATION_SMTP_CA", ca_.caFile},
                    {"ORVI_STATION_FTP_PASSWORD", std::string(kFtpPassword)},
                    {"ORVI_STATION_SMTP_PASSWORD", std::string(kMailPassword)}};
        const test_support::ChildResult made =
            test_support::RunChild({std::string(ORVI_SOURCE_DIR) + "/scripts/make-station", Root()}, make);
        ASSERT_EQ(made.exitCode, 0) << made.output;
    }

    std::string Root() const { return temp_.File("station"); }
    fs::path Station() const { return fs::path(Root()) / "ORVI"; }

    // Runs the station's OrviGUI in the station folder with the operator's script (and scripts
    // for the programs it starts, by program name); its result once it ended.
    test_support::ChildResult RunOrviGui(const std::string& name, const std::string& script,
                                         const std::map<std::string, std::string>& programScripts = {}) {
        test_support::WriteAll(temp_ / (name + ".script"), script);
        test_support::ChildOptions options;
        options.workingFolder = Station().string();
        options.limitSeconds = 300.0;
        options.env = {{"ORVI_INPUT_SCRIPT", temp_ / (name + ".script")},
                       {"QT_QPA_PLATFORM", std::string("offscreen")},
                       {"ORVI_FATAL_PAUSE_SCALE", std::string("0")},
                       {"ORVI_CLOCK_SPEED", std::string(kClockSpeed)},
                       {"ORVI_GRABBER", std::string("simulated")},
                       {"ORVI_SKY_TRUTH_LOG", Root() + "/SkyTruth.txt"},
                       {"ORVI_SKY_METEOR_INTERVAL_S", std::string("3")},
                       {"ORVI_SKY_FIRST_METEOR_S", std::string("1")},
                       // The calibration updater fits every camera anew.
                       {"ORVI_PLATEREFIT_NEWCAL_STARS", std::string("1000")}};
        for (const auto& [program, text] : programScripts) {
            test_support::WriteAll(temp_ / (name + "_" + program + ".script"), text);
            options.env["ORVI_INPUT_SCRIPT_" + program] = temp_ / (name + "_" + program + ".script");
        }
        return test_support::RunChild({Root() + "/bin/OrviGUI"}, options);
    }

    test_support::TempFolder temp_;
    testservers::TestCertificates ca_;
    testservers::LocalFtpServer ftp_;
    testservers::LocalSmtpServer smtp_;
};

TEST_F(StationNight, CaptureThenFullAutoSubmitsTheNight) {
    // Evening: a minute's capture (0.0167 hours). A script entry after the press would be taken
    // while the handler waits for grab2255, so the script ends with the duration: once the
    // handler is done the controller finds its script run out and ends so.
    const test_support::ChildResult evening = RunOrviGui("evening", "press ManualMode\npress CaptureAndDetect\nanswer 0.0167\n");
    EXPECT_EQ(evening.exitCode, kit::kInputScriptRunOutCode) << evening.output;
    std::string log = AllLogs(Station());
    ASSERT_TRUE(Has(log, "ParamString : 1 000101 000102 000103 000104 2 0.0167 " + Root() + "\r\n")) << log;
    ASSERT_TRUE(Has(log, "Capturing terminated : Error 0 - Normal completion")) << log << evening.output;
    const std::vector<std::string> sessions = Subfolders(Station() / "CapturedFiles");
    ASSERT_EQ(sessions.size(), 1u);
    const std::string session = sessions[0];
    const std::string submission = session.substr(0, 10) + "_000101" + session.substr(10);

    // Morning: FullAuto. Yes to the calibration update, every track accepted, notes typed; the
    // script ends with the notes, as the evening's with the duration.
    std::string keys;
    for (int i = 0; i < 300; ++i) keys += "key ENTER\n";
    const test_support::ChildResult morning =
        RunOrviGui("morning", "press FullAuto\nanswer Yes\nanswer " + std::string(kNotes) + "\n", {{"trackvet", keys}});
    log = AllLogs(Station());
    ASSERT_EQ(morning.exitCode, kit::kInputScriptRunOutCode) << morning.output << log;
    EXPECT_FALSE(Has(log, "Window closed")) << log;
    // The session check ran the calibration update and applied its CAL files with platesky.
    EXPECT_TRUE(Has(log, "Camera -1 did calibrate (AutoCalibration)")) << log;
    EXPECT_TRUE(Has(log, "platesky exitcode : 0\r\n")) << log;
    EXPECT_TRUE(Has(log, "C.txt renamed to ")) << log;
    EXPECT_TRUE(Has(log, "trackvet exitcode0\r\n")) << log;

    // The night moved whole into its submission; its zip went up and came to Transmitted.
    const fs::path packaged = Station() / "SubmissionFiles" / submission;
    EXPECT_TRUE(fs::is_directory(packaged / "CapturedFiles" / session)) << log;
    EXPECT_TRUE(fs::is_directory(packaged / "ArchivedFiles" / session)) << log;
    EXPECT_TRUE(fs::is_directory(packaged / "ConfirmedFiles" / session)) << log;
    EXPECT_FALSE(fs::exists(Station() / "CapturedFiles" / session));
    const std::string zipName = submission + "_01.zip";
    const fs::path sent = Station() / "Transmitted" / zipName;
    ASSERT_TRUE(fs::exists(sent)) << log;
    const fs::path uploaded = fs::path(ftp_.Home()) / "upload" / zipName;
    ASSERT_TRUE(fs::exists(uploaded)) << log;
    EXPECT_EQ(test_support::ReadAll(sent), test_support::ReadAll(uploaded));

    // What the zip holds: the confirmed detection file, the CAL files it names, the time
    // offsets, the thumbnail sheets and the notes.
    const std::set<std::string> entries = ZipEntryNames(uploaded.string());
    const fs::path confirmed = packaged / "ConfirmedFiles" / session;
    std::string detections;
    for (const std::string& name : FilesOf(confirmed))
        if (name.rfind("FTPdetectinfo_", 0) == 0 && !Has(name, "Subset") && !Has(name, "pre-confirmation"))
            detections = name;
    ASSERT_FALSE(detections.empty()) << log;
    EXPECT_EQ(entries.count(detections), 1u) << detections;
    EXPECT_EQ(entries.count("CameraTimeOffsets.txt"), 1u);
    const std::string notes = "User_Notables_000101000104_" + session + ".txt";
    EXPECT_EQ(entries.count(notes), 1u) << notes;
    EXPECT_TRUE(Has(test_support::ReadAll(confirmed / notes), kNotes));
    int cals = 0, sheets = 0;
    for (const std::string& entry : entries) {
        if (entry.rfind("CAL_", 0) == 0) {
            ++cals;
            EXPECT_TRUE(Has(test_support::ReadAll(confirmed / detections), entry)) << entry;
        }
        if (fs::path(entry).extension() == ".bmp") ++sheets;
    }
    EXPECT_GE(cals, 1);
    EXPECT_GE(sheets, 1);
    for (const std::string& name : FilesOf(packaged / "FTP")) EXPECT_EQ(entries.count(name), 1u) << name;

    // One mail, the notes.
    ASSERT_TRUE(test_support::WaitUntil([&] { return smtp_.Messages().size() == 1; })) << log;
    EXPECT_TRUE(Has(smtp_.Messages()[0], kNotes)) << smtp_.Messages()[0];
    EXPECT_TRUE(Has(log, "FTP upload succes")) << log;
    EXPECT_TRUE(Has(log, "Email sent")) << log;

    // User Notables on the packaged night, chosen as a submitted session: the notes of the
    // morning's review open from the submission, after a word that the morning's zip, sent
    // already, does not carry what is typed now; what is typed is added to them.
    const test_support::ChildResult afternoon =
        RunOrviGui("afternoon", "press ManualMode\npress Choose Submitted Session\nanswer " + submission +
                                    "\npress User Notables\nanswer OK\nanswer Seen again at noon.\nclose\n");
    log = AllLogs(Station());
    EXPECT_EQ(afternoon.exitCode, 0) << afternoon.output << log;
    EXPECT_FALSE(Has(log, "No review yet")) << log;
    EXPECT_TRUE(Has(log, "Message box (Information) : The zip of " + submission + " is made already (" + zipName +
                             " was sent): what is typed in these notes now is not in it"))
        << log;
    EXPECT_TRUE(Has(log, "User_Notables : " + (confirmed / notes).string())) << log;
    EXPECT_TRUE(Has(test_support::ReadAll(confirmed / notes), std::string(kNotes) + "\r\nSeen again at noon."))
        << test_support::ReadAll(confirmed / notes);

    // The README's "Confirming a night", run as it says from bin/ on the packaged night, an input
    // script pressing the keys: its command lines name the night's detection file; trackvet
    // confirms the night again beside it, in the submission's ConfirmedFiles, the earlier review
    // set aside there; trackreview shows it; nothing is made where the night was before.
    std::string archivedDetections;
    for (const std::string& name : FilesOf(packaged / "ArchivedFiles" / session))
        if (name.rfind("FTPdetectinfo_", 0) == 0 && !Has(name, "Subset")) archivedDetections = name;
    const fs::path bin = fs::path(Root()) / "bin";
    for (const char* program : {"trackvet", "trackreview"}) {
        SCOPED_TRACE(program);
        const std::vector<fs::path> named = ReadmeCommandMatches(program, bin);
        ASSERT_EQ(named.size(), 1u);
        EXPECT_TRUE(fs::equivalent(named[0], packaged / "ArchivedFiles" / session / archivedDetections)) << named[0];
        test_support::WriteAll(temp_ / (std::string(program) + ".script"), keys);
        test_support::ChildOptions options;
        options.workingFolder = bin.string();
        options.limitSeconds = 300.0;
        options.env = {{"ORVI_INPUT_SCRIPT", temp_ / (std::string(program) + ".script")},
                       {"QT_QPA_PLATFORM", std::string("offscreen")},
                       {"ORVI_FATAL_PAUSE_SCALE", std::string("0")}};
        const test_support::ChildResult run =
            test_support::RunChild({"./" + std::string(program), named[0].lexically_relative(bin).string()}, options);
        EXPECT_EQ(run.exitCode, 0) << run.output;
        EXPECT_TRUE(Has(run.output, "\n Done with processing \n")) << run.output;
    }
    // The same keys on the same night: the same count as the review that FullAuto ran.
    std::string earlier;
    for (const std::string& name : Subfolders(confirmed))
        if (name.rfind("EarlierReview_", 0) == 0) earlier = name;
    ASSERT_FALSE(earlier.empty());
    const auto countLine = [](const fs::path& file) { return test_support::Lines(test_support::ReadAll(file)).at(0); };
    EXPECT_EQ(countLine(confirmed / detections), countLine(confirmed / earlier / detections));
    EXPECT_NE(countLine(confirmed / detections), "Meteor Count = 000000");
    EXPECT_FALSE(fs::exists(Station() / "ConfirmedFiles" / session));
    EXPECT_FALSE(fs::exists(Station() / "ArchivedFiles" / session));
}

}  // namespace

namespace {

// Every regular file below the folder, by its path relative to it.
std::set<std::string> Tree(const fs::path& folder) {
    std::set<std::string> names;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(folder, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec))
        if (it->is_regular_file()) names.insert(fs::relative(it->path(), folder).string());
    return names;
}

// A confirmation that fails (trackvet is missing) leaves no confirmed folder: the night is
// packaged with its archived detection file, and that is what reaches the server.
TEST_F(StationNight, AFailedConfirmationSubmitsTheArchivedDetectionFile) {
    const test_support::ChildResult evening =
        RunOrviGui("evening", "press ManualMode\npress CaptureAndDetect\nanswer 0.0167\n");
    ASSERT_EQ(evening.exitCode, kit::kInputScriptRunOutCode) << evening.output;
    const std::vector<std::string> sessions = Subfolders(Station() / "CapturedFiles");
    ASSERT_EQ(sessions.size(), 1u) << AllLogs(Station());
    const std::string session = sessions[0];
    const std::string submission = session.substr(0, 10) + "_000101" + session.substr(10);
    std::string archivedDetections;
    for (const std::string& name : FilesOf(Station() / "ArchivedFiles" / session))
        if (name.rfind("FTPdetectinfo_", 0) == 0 && !Has(name, "Subset")) archivedDetections = name;
    ASSERT_FALSE(archivedDetections.empty());

    fs::remove(fs::path(Root()) / "bin" / "trackvet");
    const test_support::ChildResult morning = RunOrviGui("morning", "press FullAuto\nanswer Yes\nanswer OK\n");
    const std::string log = AllLogs(Station());
    ASSERT_EQ(morning.exitCode, kit::kInputScriptRunOutCode) << morning.output << log;
    EXPECT_TRUE(Has(log, "Error starting trackvet.exe!")) << log;
    EXPECT_TRUE(Has(log, "No User_Notables file made: no confirmed detection file in ")) << log;
    EXPECT_FALSE(Has(log, "CopyFiles failed :  : no such file")) << log;
    const fs::path packaged = Station() / "SubmissionFiles" / submission;
    EXPECT_FALSE(fs::exists(Station() / "ConfirmedFiles" / session)) << log;
    EXPECT_FALSE(fs::exists(packaged / "ConfirmedFiles")) << log;

    const std::string zipName = submission + "_01.zip";
    const fs::path uploaded = fs::path(ftp_.Home()) / "upload" / zipName;
    ASSERT_TRUE(fs::exists(uploaded)) << log;
    const std::set<std::string> entries = ZipEntryNames(uploaded.string());
    EXPECT_EQ(entries.count(archivedDetections), 1u) << log;
    EXPECT_EQ(test_support::ReadAll(Station() / "Transmitted" / zipName), test_support::ReadAll(uploaded));
}

// A night without FF files on a new station: the folders it needs are made, the operator's
// notes are written and mailed, and the submission, which holds no detection file, is kept and
// never sent.
TEST_F(StationNight, AnEmptyNightIsKeptAndNeverSent) {
    const std::string session = "2024_06_21_21_30_00";
    fs::create_directories(Station() / "CapturedFiles" / session);
    ASSERT_FALSE(fs::exists(Station() / "ConfirmedFiles"));
    const test_support::ChildResult morning =
        RunOrviGui("morning", "press FullAuto\nanswer OK\nanswer Yes\nanswer " + std::string(kNotes) + "\n");
    const std::string log = AllLogs(Station());
    ASSERT_EQ(morning.exitCode, kit::kInputScriptRunOutCode) << morning.output << log;
    EXPECT_TRUE(Has(log, "New directory added OK : " + (Station() / "ConfirmedFiles" / session).string())) << log;
    EXPECT_TRUE(Has(log, "User_Notables terminated")) << log;
    EXPECT_TRUE(Has(log, "is not sent and stays in SubmissionFiles")) << log;
    EXPECT_FALSE(Has(log, "FTP upload succes")) << log;

    // Nothing reached the server, and no zip waits to be sent later.
    EXPECT_TRUE(Tree(ftp_.Home()).empty()) << log;
    EXPECT_TRUE(Tree(Station() / "Submitted").empty()) << log;
    EXPECT_TRUE(Tree(Station() / "Transmitted").empty()) << log;
    // The submission is kept with the notes, which went by mail.
    const std::vector<std::string> submissions = Subfolders(Station() / "SubmissionFiles");
    ASSERT_EQ(submissions.size(), 1u) << log;
    bool notes = false;
    for (const std::string& name : FilesOf(Station() / "SubmissionFiles" / submissions[0] / "FTP"))
        notes = notes || name.rfind("User_Notables_", 0) == 0;
    EXPECT_TRUE(notes) << log;
    ASSERT_TRUE(test_support::WaitUntil([&] { return smtp_.Messages().size() == 1; })) << log;
    EXPECT_TRUE(Has(smtp_.Messages()[0], kNotes));
}

// A capture program that the controller does not know (here the station's grab2255 under
// another name) is started without arguments and asks for them: its own script answers at its
// prompts, and it captures.
TEST_F(StationNight, AnUnknownCaptureProgramAsksForItsArgumentsAndCaptures) {
    fs::create_symlink("../bin/grab2255", Station() / "nightcam");
    const fs::path ini = Station() / "OrviGUI.ini";
    std::string settings = test_support::ReadAll(ini);
    const std::string known = "CaptureProgram=grab2255.exe";
    ASSERT_NE(settings.find(known), std::string::npos);
    settings.replace(settings.find(known), known.size(), "CaptureProgram=nightcam.exe");
    test_support::WriteAll(ini, settings);
    // The answers, then a wait: the capture polls for keys until its end.
    const std::string answers =
        "answer 1\nanswer 101\nanswer 102\nanswer 103\nanswer 104\nanswer 2\nanswer 0.005\nanswer " + Root() +
        "\nwait 600000\n";
    const test_support::ChildResult evening = RunOrviGui(
        "evening", "press ManualMode\npress CaptureAndDetect\nanswer 0.005\n", {{"nightcam", answers}});
    const std::string log = AllLogs(Station());
    EXPECT_EQ(evening.exitCode, kit::kInputScriptRunOutCode) << evening.output;
    EXPECT_TRUE(Has(log, "ExecuteFile : nightcam.exeIs not supported !!!! FATAL ERROR!!!!")) << log;
    EXPECT_TRUE(Has(log, "ParamString : \r\n")) << log;
    EXPECT_TRUE(Has(log, "Capturing terminated : ")) << log;
    EXPECT_EQ(Subfolders(Station() / "CapturedFiles").size(), 1u) << log;
}

// Every button of the ManualMode group finds its program on a made station: each starts (its
// exit code is its own, never the 99 of a start that failed). The outside viewers are the
// station's stand-ins, which show their picture until the script's key: the live viewer of each
// capture program that CaptureProgram= may name, and the FF viewer.
TEST_F(StationNight, EveryButtonFindsItsProgram) {
    const std::string session = "2024_06_21_21_30_00";
    test_support::WriteAll(Station() / "CapturedFiles" / session / "FF_000101_20240621_213000_000_0000000.bin", "ff");
    const std::string detections = (Station() / "ArchivedFiles" / session / ("FTPdetectinfo_000101_" + session + ".txt")).string();
    test_support::WriteAll(detections, "Meteor Count = 000000\r\n");
    fs::create_directories(fs::path(Root()) / "ff");
    const std::string ff = test_support::WriteFF(Root() + "/ff/",
                                                 {.rows = 48, .cols = 64, .frames = 8, .camera = 102},
                                                 [](int, std::vector<uint8_t>& frame) { std::fill(frame.begin(), frame.end(), 40); });
    const std::string ini = test_support::ReadAll(Station() / "OrviGUI.ini");
    struct Case {
        const char* caption;
        std::string answers;                        // the controller's dialogs
        std::map<std::string, std::string> scripts;  // the started program's
        const char* ended;                          // its exit code's log line
        std::string shown = "";                     // what it printed into the log
        const char* captureProgram = "grab2255.exe";
    };
    const std::vector<Case> cases = {
        {"Sky Plot", "", {}, "SkyPlot.exe exitcode : "},
        {"Clip Reel", "", {}, "clipreel.exe exitcode : "},
        {"ShowerMatch", "answer " + detections + "\n", {}, "showermatch.exe exitcode : "},
        {"Eyepiece", "", {{"scope2255", "key ^P\nkey ^P\n"}}, "scope2255.exe ExitCode : "},
        {"Reprocess", "", {}, "spotterbatch exitcode : 0"},
        {"SingleFileViewer", "", {{"binglance", "answer " + ff + "\nkey x\n"}}, "binglance.exe exitcode : 0\r\n",
         " binglance: showing " + ff},
        {"Eyepiece", "", {{"scope812", "wait 300\nkey x\n"}}, "scope812.exe ExitCode : 0\r\n",
         " scope812: the live view of the simulated Sensoray 812 board", "grab812.exe"},
        {"Eyepiece", "", {{"scope817", "wait 300\nkey x\n"}}, "scope817.exe ExitCode : 0\r\n",
         " scope817: the live view of the simulated Sensoray 817 grabber", "grab817.exe"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.caption) + " " + c.captureProgram);
        std::string edited = ini;
        edited.replace(edited.find("CaptureProgram=grab2255.exe"), 27, std::string("CaptureProgram=") + c.captureProgram);
        test_support::WriteAll(Station() / "OrviGUI.ini", edited);
        const test_support::ChildResult run =
            RunOrviGui(std::string("button_") + c.caption[0], "press ManualMode\npress " + std::string(c.caption) + "\n" + c.answers,
                       c.scripts);
        const std::string log = AllLogs(Station());
        EXPECT_EQ(run.exitCode, kit::kInputScriptRunOutCode) << run.output;
        EXPECT_TRUE(Has(log, c.ended)) << log;
        EXPECT_TRUE(Has(log, c.shown)) << log;
        EXPECT_FALSE(Has(log, "Error starting ")) << log;
        for (const auto& entry : fs::directory_iterator(Station() / "logs")) fs::remove(entry.path());
    }
}

}  // namespace
