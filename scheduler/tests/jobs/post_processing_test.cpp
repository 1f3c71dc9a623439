#include "scheduler/post_processing.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <memory>
#include <optional>
#include <thread>

#include "calibration/platesky/tests/platesky_fixture.h"
#include "lib/station/detector_exit_texts.h"
#include "lib/station/launch.h"
#include "lib/station/log.h"
#include "platform/grabbers/sky/sky_truth_log.h"
#include "base/clock.h"
#include "base/process.h"
#include "base/running_programs.h"
#include "scheduler/mail_job.h"
#include "tests/support/files.h"
#include "tests/support/temp_folder.h"
#include "tests/support/wait.h"
#include "tools/ffsheet/tests/ffsheet_fixture.h"

using common::detections::FTPMeteorRecord;

namespace fs = std::filesystem;
using platesky_test::Moment;
using test_support::CountOf;
using test_support::ReadAll;
using test_support::WriteAll;

namespace {

const char kSession[] = "2024_12_02_18_00_00";
const char kIni[] =
    "minimumStarCount=100\r\nO-C(arcmin)=1.5\r\ndetect_flag=1\r\n"
    "IdMessage1.Recipients.Address4=four@example.org\r\nIdMessage1.Recipients.Address1=one@example.org\r\n";

const ffsheet_test::Stamp kEvening{2024, 12, 2, 19, 0, 0, 0}, kLate{2024, 12, 2, 23, 30, 0, 0},
    kMorning{2024, 12, 3, 2, 0, 0, 0};

// A line of the sky's truth log: a meteor of the camera at the UT time.
std::string TruthLine(int camera, const ffsheet_test::Stamp& t);

// A station after a night: FF files of the session, a Cal folder with a site file and CAL files,
// the night's detection file in the archived folder. The clock stands on the morning after the
// night (2024-12-03 06:00 UT), runs fast, and the zone is Europe/Amsterdam.
class PostProcessingTest : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("TZ", "Europe/Amsterdam", 1);
        tzset();
        const double morning = 1733205600.0;  // 2024-12-03 06:00:00 UT
        os::ConfigureClock(morning - os::UnixMillisecondsUTC() / 1000.0, 50.0);
        for (const char* name : {"ORVI_PLATEREFIT_EXITCODE", "ORVI_PLATEREFIT_NEWCAL_STARS", "ORVI_SPOTTERBATCH_EXITCODE",
                                 "ORVI_BINAUDIT_EXITCODE", "ORVI_STANDIN_CALL_LOG", "ORVI_SKY_TRUTH_LOG"}) {
            ::unsetenv(name);
        }
        station = temp.Folder() + "ORVI/";
        captured = station + "CapturedFiles/" + kSession;
        archived = station + "ArchivedFiles/" + kSession + "/";
        cal = station + "Cal/";
        for (const std::string& folder : {station + "logs", captured, archived, cal}) fs::create_directories(folder);
        station::SetLogFileName(station + "logs/DuskwatchGUI20241203070000.log");
        station::CreateLogFile();
        WriteAll(station + "OrviGUI.ini", kIni);
        platesky_test::WriteSites(cal, {123, 124}, 45.0, 75.0);
        state.stationFolder = station;
        state.stationCamera = 123;
        state.night.capturedSession = captured;
        state.night.archivedSession = station + "ArchivedFiles/" + kSession;
        state.night.sessionName = kSession;
        state.night.sessionCameras = {123};
        detectFile = archived + "FTPdetectinfo_000123_" + kSession + ".txt";
        post = std::make_unique<scheduler::PostProcessing>(
            state, [] { return std::string("Test caption"); }, [this] { mails.push_back(state.mail); });
    }
    void TearDown() override {
        station::SetLogFileName("");
        os::ConfigureClock(0.0, 1.0);
    }

    // FF files of a camera at the UT times (on the night of 2/3 December).
    void AddFF(int camera, const std::vector<ffsheet_test::Stamp>& times) {
        for (const ffsheet_test::Stamp& t : times) ffsheet_test::WriteFF(captured + "/", camera, t, 48, 64, 20, 30);
    }
    void NightFF(int camera) {
        AddFF(camera, {{2024, 12, 2, 19, 0, 0, 0}, {2024, 12, 2, 23, 30, 0, 0}, {2024, 12, 3, 2, 0, 0, 0},
                       {2024, 12, 3, 3, 0, 0, 0}});
    }
    // A CAL file of the camera in the Cal folder; its bare name.
    std::string Cal(int camera, const Moment& when, bool olderName = false) {
        return platesky_test::WriteCal(cal, *platesky_test::Plate(camera, when, 1, 25.0), olderName);
    }
    // The night's detection file: one track per camera at 19:00 UT, each naming the CAL file.
    void Detections(const std::vector<std::pair<int, std::string>>& cameraCal, const std::string& path = "") {
        std::vector<std::unique_ptr<FTPMeteorRecord>> tracks;
        std::vector<const FTPMeteorRecord*> pointers;
        for (const auto& [camera, calName] : cameraCal) {
            tracks.push_back(platesky_test::Track(camera, {2024, 12, 2, 19, 0, 0, 0}));
            tracks.back()->calName = calName;
            platesky_test::AddPoint(*tracks.back(), 10, 300, 200);
            platesky_test::AddPoint(*tracks.back(), 11, 305, 204);
            pointers.push_back(tracks.back().get());
        }
        platesky_test::WriteDetections(path.empty() ? detectFile : path, archived, cal, pointers);
    }
    // A meteor in camera 123's FF files of the evening, late and morning, in the sky's truth log
    // that spotterbatch reads, and no calibration updated; the night's detector saw the first
    // only, with values of its own: that track.
    std::unique_ptr<FTPMeteorRecord> OneOfThreeMeteorsSeen() {
        WriteAll(captured + "/AutoCalUpdate.log", "no calibration updated\r\n");
        const std::string truth = temp.Folder() + "SkyTruth.txt";
        WriteAll(truth, "# truth\r\n" + TruthLine(123, kEvening) + TruthLine(123, kLate) + TruthLine(123, kMorning));
        ::setenv("ORVI_SKY_TRUTH_LOG", truth.c_str(), 1);
        auto track = platesky_test::Track(123, {2024, 12, 2, 19, 0, 0, 0});
        track->ffName = ffsheet_test::FFName(123, kEvening);
        track->calName = "CAL_000123_20241202_170000_000.txt";
        platesky_test::AddPoint(*track, 1, 300, 200);
        platesky_test::AddPoint(*track, 2, 305, 204);
        return track;
    }
    std::string Log() const { return ReadAll(station::LogFileName()); }
    std::string Calls(const std::string& program) const { return ReadAll(station + program + "_calls.txt"); }
    bool Noted(const std::string& text) const {
        for (const std::string& note : state.notes)
            if (note.find(text) != std::string::npos) return true;
        return false;
    }

    test_support::TempFolder temp;
    std::string station, captured, archived, cal, detectFile;
    scheduler::SchedulerState state;
    std::vector<scheduler::MailJob> mails;
    std::unique_ptr<scheduler::PostProcessing> post;
};

TEST(PostProcessingTexts, TimesInNamesAndExitTexts) {
    long double t = 0;
    ASSERT_TRUE(scheduler::CalLineTime("CAL_000123_20241203_021000_000.txt", true, t));
    EXPECT_EQ(t, 1733191800.0L);
    ASSERT_TRUE(scheduler::CalLineTime("CAL123_20241203_021000_000.txt", false, t));
    EXPECT_EQ(t, 1733191800.0L);
    EXPECT_FALSE(scheduler::CalLineTime("CAL_000123_2024XX03_021000_000.txt", true, t));
    EXPECT_FALSE(scheduler::CalLineTime("CAL_000123_20241303_021000_000.txt", true, t));
    EXPECT_FALSE(scheduler::CalLineTime("CAL_000123", true, t));
    EXPECT_EQ(station::DetectorExitText(22), " Could not open output log file");
    EXPECT_EQ(station::DetectorExitText(0), " Normal completion");
    EXPECT_EQ(station::DetectorExitText(5), "");
}

// The swap of platesky's copy: only after exit code 0, by one rename; otherwise the copy goes.
TEST_F(PostProcessingTest, PlateskysCopyReplacesTheDetectionFileOnlyAfterSuccess) {
    NightFF(123);
    const std::string calName = Cal(123, {2024, 12, 1, 22, 0, 0, 0});
    const std::string copy = archived + "FTPdetectinfo_000123_" + kSession + "C.txt";
    struct Case {
        const char* name;
        std::vector<std::pair<int, std::string>> tracks;
        bool swapped;
    };
    const std::vector<Case> cases = {
        {"exit 0", {{123, "CAL_000000_20000101_000000_000.txt"}}, true},
        // Camera 124 has no CAL file: platesky ends with 1 after writing camera 123's track.
        {"exit 1 after a partial copy", {{123, "CAL_000000_20000101_000000_000.txt"}, {124, "x"}}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Detections(c.tracks);
        const std::string before = ReadAll(detectFile);
        post->Apply();
        EXPECT_FALSE(fs::exists(copy));
        const std::string after = ReadAll(detectFile);
        if (c.swapped) {
            EXPECT_NE(after.find(calName), std::string::npos) << after;
            EXPECT_NE(Log().find(copy + " renamed to " + detectFile), std::string::npos) << Log();
        } else {
            // The tracks before the failing camera are not swapped in: none is lost.
            EXPECT_EQ(after, before);
            EXPECT_EQ(CountOf(Log(), " renamed to "), 1) << Log();
        }
        EXPECT_EQ(state.detectInfoFile, detectFile);
    }
    // No copy was left to pass for the detection file the next time: it still is the night's.
    post->Apply();
    EXPECT_EQ(state.detectInfoFile, detectFile);
    EXPECT_NE(Log().find("ExecuteFile : platesky\r\n"), std::string::npos);
    EXPECT_NE(Log().find("ParamString : " + detectFile + "\r\n"), std::string::npos);
    EXPECT_TRUE(Noted("Test caption"));
}

// The programs of the post-processing never see the station's passwords of the environment.
TEST_F(PostProcessingTest, ItsProgramsNeverSeeThePasswords) {
    NightFF(123);
    Detections({{123, "CAL_000000_20000101_000000_000.txt"}});
    const std::string dump = temp.Folder() + "platesky_env.txt";
    WriteAll(station + "platesky", "#!/bin/sh\nenv > " + dump + "\nexit 1\n");
    fs::permissions(station + "platesky", fs::perms::owner_all);
    ::setenv("ORVI_FTP_PASSWORD", "ftp-Env-Pass-4711", 1);
    ::setenv("ORVI_SMTP_PASSWORD", "smtp-Env-Pass-0815", 1);
    post->Apply();
    ::unsetenv("ORVI_FTP_PASSWORD");
    ::unsetenv("ORVI_SMTP_PASSWORD");
    const std::string env = ReadAll(dump);
    ASSERT_NE(env.find("PATH="), std::string::npos) << Log();
    EXPECT_EQ(env.find("ORVI_FTP_PASSWORD"), std::string::npos);
    EXPECT_EQ(env.find("ORVI_SMTP_PASSWORD"), std::string::npos);
}

TEST_F(PostProcessingTest, NoDetectionFileMeansNoPlateskyAndNoCalLine) {
    NightFF(123);
    WriteAll(captured + "/AutoCalUpdate.log", "Camera 000123 not updated\r\n");
    WriteAll(archived + "FTPdetectinfo_000123_Subset.txt", "subset\r\n");  // never the night's file
    ::setenv("ORVI_SPOTTERBATCH_EXITCODE", "22", 1);
    post->CheckFTPDetectInfo();
    const std::string log = Log();
    EXPECT_EQ(log.find("ExecuteFile : platesky"), std::string::npos) << log;
    EXPECT_NE(log.find("no camera has a CAL line"), std::string::npos) << log;
    EXPECT_NE(log.find("spotterbatch exitcode : 22 Could not open output log file"), std::string::npos);
    EXPECT_NE(log.find("No detections in ArchivedFolder"), std::string::npos);
    EXPECT_TRUE(Noted("No detections in ArchivedFolder"));
    EXPECT_TRUE(state.calLines.empty());
    EXPECT_EQ(CountOf(Calls("spotterbatch"), "spotterbatch args=3 \"1\" \"4\" \"" + captured + "\""), 1);
    EXPECT_TRUE(mails.empty());
}

TEST_F(PostProcessingTest, WithoutADetectionFileSpotterbatchMakesTheMergedFileInTheArchivedFolder) {
    NightFF(123);
    post->Apply();
    const std::string merged = archived + "FTPdetectinfo_000123_" + kSession + ".txt";
    EXPECT_EQ(state.detectInfoFile, merged) << Log();
    EXPECT_EQ(ReadAll(merged).rfind("Meteor Count = 000000", 0), 0u);
    EXPECT_NE(Log().find("Reprocessing ArchivedSession : " + state.night.archivedSession), std::string::npos);
    EXPECT_NE(Log().find("spotterbatch exitcode : 0 Normal completion"), std::string::npos);
    EXPECT_NE(Log().find("ParamString : 1 4 " + captured + "\r\n"), std::string::npos) << Log();
}

TEST_F(PostProcessingTest, AnEmptyArchivedFolderWithAFailingReprocessIsMailed) {
    NightFF(123);
    WriteAll(captured + "/AutoCalUpdate.log", "Camera 000123 not updated\r\n");
    ::setenv("ORVI_SPOTTERBATCH_EXITCODE", "22", 1);
    post->CheckFTPDetectInfo();
    EXPECT_NE(Log().find("No ArchivedSession found or no files in the folder : " + state.night.archivedSession),
              std::string::npos);
    ASSERT_EQ(mails.size(), 1u);
    EXPECT_EQ(mails[0].subject, "Orvi 123 Archived Folder Problem");
    EXPECT_EQ(mails[0].body, (std::vector<std::string>{"Orvi 123 ArchivedFolder was Empty, Reprocess executed with errors",
                                                       "spotterbatch exitcode : 22 Could not open output log file",
                                                       scheduler::kMailRule, scheduler::kMailAutomatedLine}));
    EXPECT_EQ(mails[0].recipients, (std::vector<std::string>{"four@example.org", "one@example.org"}));
    EXPECT_EQ(mails[0].attachments, (std::vector<std::string>{captured + "/AutoCalUpdate.log"}));
    EXPECT_TRUE(Noted("Orvi 123 ArchivedFolder was Empty, Reprocess executed with errors"));
    EXPECT_TRUE(Noted("spotterbatch exitcode : 22 Could not open output log file"));
}

TEST_F(PostProcessingTest, WithoutAutoCalUpdateLogCalibrationRunsOnceMoreThenMailsAndGoesOn) {
    NightFF(123);
    const std::string calName = Cal(123, {2024, 12, 3, 2, 10, 0, 0});
    Detections({{123, calName}});
    ::setenv("ORVI_PLATEREFIT_EXITCODE", "1", 1);  // writes no AutoCalUpdate.log
    post->Calibrate();
    EXPECT_EQ(CountOf(Calls("platerefit"), "platerefit args=5 \"-1\" \"100\" \"1.5\" \"" + station + "Cal\" \"" +
                                               captured + "\""),
              2)
        << Calls("platerefit");
    EXPECT_EQ(CountOf(Log(), "No AutoCalUpdate found - Rerunning calibrate / apply"), 1);
    EXPECT_EQ(CountOf(Calls("binaudit"), "binaudit args=1 \"" + captured + "\""), 2);
    ASSERT_EQ(mails.size(), 1u);
    EXPECT_EQ(mails[0].subject, "Orvi 123 AutoCalUpdate.log Problem");
    EXPECT_EQ(mails[0].body[0], "Orvi 123 AutoCalUpdate.log not found");
    EXPECT_EQ(mails[0].body[1], "Rerun Calibrate / Apply without succes");
    // The check went on: the camera was calibrated at 02:10, after the night's first file.
    EXPECT_EQ(state.calLines, std::vector<std::string>{calName});
    EXPECT_NE(Log().find("ParamString : -1 100 1.5 " + station + "Cal " + captured), std::string::npos);
}

// What a full disk leaves in the archived session instead of a detection file: an empty file,
// or one cut before its count line, from a batch detector that could not write. None of them
// is the night's detection file (platesky never runs on one), and what a failed batch run
// wrote is removed.
TEST_F(PostProcessingTest, AnEmptyOrHeaderlessFileIsNoDetectionFileAndAFailedBatchRunLeavesNone) {
    NightFF(123);
    const std::string batchFile = archived + "FTPdetectinfo_000123_" + kSession + ".txt";
    struct Case {
        const char* name;
        const char* before;  // the file there before the batch run; nullptr: none
        const char* writes;  // what the batch detector writes into it; nullptr: nothing
        int exitCode;
        bool stays;  // the file is there afterwards
    };
    const std::vector<Case> cases = {
        {"fails after an empty file", nullptr, "", 22, false},
        {"fails after its header", nullptr, "Meteor Count = 000000\r\n-----", 22, false},
        {"fails over an empty file of before", "", "Meteor Count = 000000\r\n", 22, false},
        {"ends well with an empty file", nullptr, "", 0, true},
        {"fails without writing, a header-less file of before", "Processed with FTP 2.3\r\n", nullptr, 22, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const std::string& name : platesky_test::FileNames(archived, "FTPdetectinfo_*")) fs::remove(archived + name);
        if (c.before) WriteAll(batchFile, c.before);
        std::string script = "#!/bin/sh\n";
        if (c.writes) script += std::string("printf '") + c.writes + "' > '" + batchFile + "'\n";
        script += "exit " + std::to_string(c.exitCode) + "\n";
        WriteAll(station + "spotterbatch", script);
        fs::permissions(station + "spotterbatch", fs::perms::owner_all);
        fs::remove(station::LogFileName());

        post->Apply();
        EXPECT_EQ(state.detectInfoFile, "") << Log();
        EXPECT_EQ(Log().find("ParamString : " + batchFile), std::string::npos) << Log();
        EXPECT_NE(Log().find("platesky not run"), std::string::npos) << Log();
        EXPECT_EQ(fs::exists(batchFile), c.stays);
        if (!c.stays) {
            EXPECT_NE(Log().find("spotterbatch failed (exitcode 22) : its output " + batchFile + " removed"),
                      std::string::npos)
                << Log();
        }
    }
}

// The capture could not write its merged file (a full disk): its tracks are in its subset
// files. They are merged first, as the capture merges them, into the capture's name, and an
// empty file a batch detector left is not taken. The batch detector then looks for tracks of
// the FF files the capture may not have detected; when it fails, the merged tracks stay.
TEST_F(PostProcessingTest, SubsetFilesTheCaptureCouldNotMergeAreMergedFirst) {
    NightFF(123);
    WriteAll(captured + "/AutoCalUpdate.log", "Camera 000123 not updated\r\n");
    ::setenv("ORVI_SPOTTERBATCH_EXITCODE", "22", 1);
    const ffsheet_test::Stamp evening{2024, 12, 2, 19, 0, 0, 0}, late{2024, 12, 2, 23, 30, 0, 0},
        morning{2024, 12, 3, 2, 0, 0, 0};
    std::vector<std::unique_ptr<FTPMeteorRecord>> tracks;
    for (const ffsheet_test::Stamp& t : {evening, morning, late}) {
        tracks.push_back(platesky_test::Track(123, {t.year, t.month, t.day, t.hour, t.minute, t.second, 0}));
        tracks.back()->ffName = ffsheet_test::FFName(123, t);
        tracks.back()->calName = "CAL_000123_20241203_021000_000.txt";
        platesky_test::AddPoint(*tracks.back(), 10, 300, 200);
        platesky_test::AddPoint(*tracks.back(), 11, 305, 204);
    }
    // Two detection slots: the first saw the evening's and the morning's track, the second the
    // one in between.
    platesky_test::WriteDetections(archived + "FTPdetectinfo_800001_Subset.txt", archived, cal,
                                   {tracks[0].get(), tracks[1].get()});
    platesky_test::WriteDetections(archived + "FTPdetectinfo_800002_Subset.txt", archived, cal, {tracks[2].get()});
    WriteAll(archived + "FTPdetectinfo_000123_" + kSession + ".txt", "");  // a batch detector's, on the full disk

    post->Calibrate();
    const std::string merged = archived + "FTPdetectinfo_000123000123_" + kSession + ".txt";
    EXPECT_EQ(state.detectInfoFile, merged) << Log();
    EXPECT_EQ(ReadAll(merged).rfind("Meteor Count = 000003", 0), 0u) << ReadAll(merged);
    const std::vector<std::unique_ptr<FTPMeteorRecord>> read = platesky_test::ReadTracks(merged);
    ASSERT_EQ(read.size(), 3u);
    EXPECT_EQ(read[0]->ffName, ffsheet_test::FFName(123, evening));
    EXPECT_EQ(read[1]->ffName, ffsheet_test::FFName(123, late));
    EXPECT_EQ(read[2]->ffName, ffsheet_test::FFName(123, morning));
    // platesky ran on it; the FF files with tracks are archived.
    EXPECT_NE(Log().find("ParamString : " + merged + "\r\n"), std::string::npos) << Log();
    EXPECT_EQ(CountOf(Calls("spotterbatch"), "spotterbatch args=3 \"1\" \"4\" \"" + captured + "\""), 1);
    ASSERT_EQ(mails.size(), 1u);
    EXPECT_EQ(mails[0].subject, "Orvi 123 Undetected FF files");
    EXPECT_EQ(mails[0].body[0].rfind(std::string("Orvi 123 Subset files merged after the capture in ") + kSession +
                                         "; spotterbatch exitcode 22",
                                     0),
              0u)
        << mails[0].body[0];
    for (const ffsheet_test::Stamp& t : {evening, late, morning})
        EXPECT_TRUE(fs::exists(archived + ffsheet_test::FFName(123, t))) << ffsheet_test::FFName(123, t);
    // The CAL line of the merged tracks was found.
    EXPECT_EQ(state.calLines, std::vector<std::string>{"CAL_000123_20241203_021000_000.txt"});
}

// An AutoCalUpdate.log without a summary line of a camera (an empty log: platerefit stopped on
// a full disk) is a failed calibration of that camera, whatever the detection file says: the
// FailedCalibration mail with its thumbnail sheet.
TEST_F(PostProcessingTest, AnUpdateLogWithoutTheCamerasSummaryLineIsAFailedCalibration) {
    state.night.sessionCameras = {123, 124};
    NightFF(123);
    NightFF(124);
    // Both cameras' calibrations newer than the night's first FF file: no failure by the times.
    const std::string cal123 = "CAL_000123_20241203_021000_000.txt", cal124 = "CAL_000124_20241203_021000_000.txt";
    struct Case {
        const char* name;
        const char* updateLog;
        std::vector<std::pair<int, std::string>> detections;
        std::vector<std::string> failed;
    };
    const std::vector<Case> cases = {
        {"an empty log", "", {{123, cal123}, {124, cal124}}, {"000123", "000124"}},
        {"camera 124 not named", "Camera 000123 updated : x\r\n", {{123, cal123}, {124, cal124}}, {"000124"}},
        {"an empty log, no track of camera 124", "", {{123, cal123}}, {"000123", "000124"}},
        {"both named", "Camera 000123 not updated\r\nCamera 124 not updated\r\n", {{123, cal123}, {124, cal124}}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mails.clear();
        state.extraBinList.clear();
        for (const std::string& name : platesky_test::FileNames(captured, "*.bmp")) fs::remove(captured + "/" + name);
        WriteAll(captured + "/AutoCalUpdate.log", c.updateLog);
        Detections(c.detections);
        post->CheckFTPDetectInfo();
        if (c.failed.empty()) {
            EXPECT_TRUE(mails.empty());
            continue;
        }
        ASSERT_EQ(mails.size(), 1u) << Log();
        EXPECT_EQ(mails[0].subject, std::string("Orvi FailedCalibration 000123 ") + kSession);
        std::vector<std::string> body;
        for (const std::string& camera : c.failed) {
            body.push_back("Camera " + camera + " did not calibrate on " + kSession + ". ");
            EXPECT_NE(Log().find("AutoCalUpdate.log has no summary line of camera " + camera), std::string::npos);
            EXPECT_NE(std::find(mails[0].attachments.begin(), mails[0].attachments.end(),
                                captured + "/Thumbnails" + camera + "_20241202_180000.bmp"),
                      mails[0].attachments.end())
                << camera;
        }
        body.push_back(scheduler::kMailRule);
        body.push_back(scheduler::kMailAutomatedLine);
        EXPECT_EQ(mails[0].body, body);
        EXPECT_EQ(mails[0].attachments.back(), captured + "/AutoCalUpdate.log");
    }
}

// The calibration times against the night's first FF file at 19:00 UT.
TEST_F(PostProcessingTest, CalTimesDecideBetweenThePickAndTheFailure) {
    NightFF(123);
    WriteAll(captured + "/AutoCalUpdate.log", "Camera 000123 not updated\r\n");
    struct Case {
        const char* name;
        std::string calLine;
        bool failed;
        std::string pick;  // the extra FF file of a camera calibrated in the night
    };
    const std::vector<Case> cases = {
        {"calibrated at 02:10", "CAL_000123_20241203_021000_000.txt", false, "FF_000123_20241203_020000_000_0000000.bin"},
        {"older form only", "CAL123_20241203_021000_000.txt", false, "FF_000123_20241203_020000_000_0000000.bin"},
        {"older CAL file", "CAL_000123_20241201_220000_000.txt", true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mails.clear();
        state.extraBinList.clear();
        // Written by hand: the detection file names the CAL file in a padded line.
        Detections({{123, c.calLine}});
        post->CheckFTPDetectInfo();
        EXPECT_EQ(state.calLines, std::vector<std::string>{c.calLine});
        EXPECT_EQ(mails.size(), c.failed ? 1u : 0u);
        if (!c.failed) {
            EXPECT_EQ(state.extraBinList, std::vector<std::string>{captured + "/" + c.pick});
        }
    }
    // A CAL time that does not read is no CAL line; the night goes on.
    Detections({{123, "CAL_000123_2024XX03_021000_000.txt"}});
    post->CheckFTPDetectInfo();
    EXPECT_TRUE(state.calLines.empty());
    EXPECT_NE(Log().find("CAL time not readable, taken as no CAL line : CAL_000123_2024XX03_021000_000.txt"),
              std::string::npos);
}

// The recalibration loop at falling star counts down to TessanMinimum=.
TEST_F(PostProcessingTest, RecalibrationRunsAtFallingStarCountsDownToTheFloor) {
    NightFF(123);
    const std::string old = Cal(123, {2024, 12, 1, 22, 0, 0, 0});
    struct Case {
        const char* name;
        std::string floorLine;
        const char* newCalAt;  // the star count at which platerefit makes a newer CAL file
        std::vector<int> starsRun;
        bool failed;
    };
    const std::vector<Case> cases = {
        {"never newer, floor 70", "TessanMinimum=70\r\n", nullptr, {90, 80, 70}, true},
        {"newer after the second run", "TessanMinimum=70\r\n", "80", {90, 80}, false},
        {"no floor key", "", nullptr, {}, true},
        {"floor 500", "TessanMinimum=500\r\n", nullptr, {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mails.clear();
        fs::remove(station + "platerefit_calls.txt");
        for (const std::string& name : platesky_test::FileNames(cal, "CAL_*.txt"))
            if (name != old) fs::remove(cal + name);
        WriteAll(station + "OrviGUI.ini", kIni + c.floorLine);
        if (c.newCalAt) ::setenv("ORVI_PLATEREFIT_NEWCAL_STARS", c.newCalAt, 1);
        else ::unsetenv("ORVI_PLATEREFIT_NEWCAL_STARS");
        Detections({{123, old}});
        post->Calibrate();
        std::string expected = "platerefit args=5 \"-1\" \"100\" \"1.5\" \"" + station + "Cal\" \"" + captured + "\"\n";
        for (int stars : c.starsRun) {
            expected += "platerefit args=5 \"000123\" \"" + std::to_string(stars) + "\" \"1.5\" \"" + station +
                        "Cal\" \"" + captured + "\"\n";
        }
        EXPECT_EQ(Calls("platerefit"), expected);
        EXPECT_EQ(mails.size(), c.failed ? 1u : 0u);
        if (!c.failed) {
            ASSERT_EQ(state.calLines.size(), 1u);
            EXPECT_EQ(state.calLines[0], "CAL_000123_20241203_030100_000.txt");
            EXPECT_EQ(state.extraBinList.back(), captured + "/FF_000123_20241203_030000_000_0000000.bin");
        }
    }
}

// Two cameras fail: one mail with a line for each, ffsheet once, both sheets attached; the
// extra FF files of local 23:00 and 00:00 (Amsterdam, winter: 22:00 and 23:00 UT) are picked.
TEST_F(PostProcessingTest, TwoFailedCamerasMakeOneMailWithBothSheetsAndTheLocalHourPicks) {
    state.night.sessionCameras = {123, 124};
    for (int camera : {123, 124}) {
        NightFF(camera);
        AddFF(camera, {{2024, 12, 2, 22, 0, 5, 0}, {2024, 12, 2, 22, 0, 15, 0}, {2024, 12, 2, 23, 0, 8, 0}});
    }
    WriteAll(captured + "/AutoCalUpdate.log", "Camera 000123 not updated\r\n");
    Detections({{123, "CAL_000123_20241201_220000_000.txt"}, {124, "CAL_000124_20241201_220000_000.txt"}});
    post->CheckFTPDetectInfo();

    ASSERT_EQ(mails.size(), 1u);
    const scheduler::MailJob& mail = mails[0];
    EXPECT_EQ(mail.subject, std::string("Orvi FailedCalibration 000123 ") + kSession);
    EXPECT_EQ(mail.body, (std::vector<std::string>{std::string("Camera 000123 did not calibrate on ") + kSession + ". ",
                                                   std::string("Camera 000124 did not calibrate on ") + kSession + ". ",
                                                   scheduler::kMailRule, scheduler::kMailAutomatedLine}));
    EXPECT_EQ(mail.attachments,
              (std::vector<std::string>{captured + "/Thumbnails000123_20241202_180000.bmp",
                                        captured + "/Thumbnails000124_20241202_180000.bmp",
                                        captured + "/AutoCalUpdate.log"}));
    EXPECT_EQ(CountOf(Log(), "Building ThumbNails"), 1);
    EXPECT_NE(Log().find("ffsheet exitcode0"), std::string::npos) << Log();
    EXPECT_NE(Log().find("BinSearch : FF_000123_????????_22000?_*.bin"), std::string::npos) << Log();
    EXPECT_NE(Log().find("BinSearch : FF_000124_????????_23000?_*.bin"), std::string::npos);
    EXPECT_EQ(state.extraBinList, (std::vector<std::string>{captured + "/FF_000123_20241202_220005_000_0000000.bin",
                                                            captured + "/FF_000123_20241202_230008_000_0000000.bin",
                                                            captured + "/FF_000124_20241202_220005_000_0000000.bin",
                                                            captured + "/FF_000124_20241202_230008_000_0000000.bin"}));
    EXPECT_TRUE(Noted(std::string("Camera 000124 did not calibrate on ") + kSession + ". "));
}

}  // namespace

namespace {

// A meteor of the simulated sky's truth log in the first frames of an FF file of the fixture.
std::string TruthLine(int camera, const ffsheet_test::Stamp& t) {
    grabbers::sky::SkyMeteorTruth meteor;
    std::tm when{};
    when.tm_year = t.year - 1900;
    when.tm_mon = t.month - 1;
    when.tm_mday = t.day;
    when.tm_hour = t.hour;
    when.tm_min = t.minute;
    when.tm_sec = t.second;
    meteor.startUnixMs = static_cast<int64_t>(timegm(&when)) * 1000;
    meteor.camera = camera;
    meteor.frames = 5;
    meteor.frameRate = 25.0;
    meteor.startCol = 10;
    meteor.startRow = 10;
    meteor.endCol = 30;
    meteor.endRow = 20;
    meteor.peakLevel = 120;
    return grabbers::sky::FormatSkyTruthLine(meteor) + "\r\n";
}

}  // namespace

// The capture left FF files undetected (a hung detector): spotterbatch detects the session
// again, and its tracks of the FF files that have no track in the night's file join that file;
// the night's own tracks stay as they were and none is doubled. When spotterbatch fails, the
// night's file stays as it was. Either way the count is logged and mailed.
TEST_F(PostProcessingTest, UndetectedFFFilesAreDetectedAgainAndTheirTracksJoinTheNightsFile) {
    NightFF(123);
    const ffsheet_test::Stamp &evening = kEvening, &late = kLate, &morning = kMorning;
    const std::unique_ptr<FTPMeteorRecord> nightTrack = OneOfThreeMeteorsSeen();

    struct Case {
        const char* name;
        const char* nightFile;         // the night's detection file
        const char* statsLine;         // CaptureStats.log's last line
        const char* spotterbatchExit;  // "": it detects
        bool detectedAgain, added;
    };
    // Cameras 124 and 125 without meteors: spotterbatch names its file after all three, the
    // capture after the lowest and highest, a name listed after spotterbatch's.
    AddFF(124, {evening});
    AddFF(125, {evening});
    const std::string batchName = std::string("FTPdetectinfo_000123000124000125_") + kSession + ".txt";
    const std::string captureName = std::string("FTPdetectinfo_000123000125_") + kSession + ".txt";
    const std::vector<Case> cases = {
        {"spotterbatch writes over the night's name", batchName.c_str(), " Undetected FF files = 2", "", true, true},
        {"spotterbatch writes a file of its own", captureName.c_str(), " Undetected FF files = 2", "", true, true},
        {"spotterbatch fails", captureName.c_str(), " Undetected FF files = 2", "22", true, false},
        {"nothing left undetected", captureName.c_str(), " FF files written = 4", "", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const std::string& name : platesky_test::FileNames(archived, "FTPdetectinfo_*")) fs::remove(archived + name);
        detectFile = archived + c.nightFile;
        platesky_test::WriteDetections(detectFile, archived, cal, {nightTrack.get()});
        const std::string before = ReadAll(detectFile);
        WriteAll(captured + "/CaptureStats.log", std::string(" Capture started\r\n") + c.statsLine + "\r\n");
        if (*c.spotterbatchExit != '\0') ::setenv("ORVI_SPOTTERBATCH_EXITCODE", c.spotterbatchExit, 1);
        else ::unsetenv("ORVI_SPOTTERBATCH_EXITCODE");
        fs::remove(station + "spotterbatch_calls.txt");
        fs::remove(station::LogFileName());
        mails.clear();
        scheduler::PostProcessing(state, [] { return std::string("Test caption"); },
                                  [this] { mails.push_back(state.mail); })
            .Calibrate();

        EXPECT_EQ(CountOf(Calls("spotterbatch"), "spotterbatch args=3 \"1\" \"4\" \"" + captured + "\""),
                  c.detectedAgain ? 1 : 0);
        std::vector<scheduler::MailJob> undetected;
        for (const scheduler::MailJob& mail : mails)
            if (mail.subject == "Orvi 123 Undetected FF files") undetected.push_back(mail);
        ASSERT_EQ(undetected.size(), c.detectedAgain ? 1u : 0u);
        EXPECT_EQ(state.detectInfoFile, detectFile);
        // Nothing set aside or half-merged is left to pass for a detection file.
        EXPECT_EQ(platesky_test::FileNames(archived, "FTPdetectinfo_*"),
                  std::vector<std::string>{fs::path(detectFile).filename().string()});
        if (!c.detectedAgain) {
            EXPECT_EQ(ReadAll(detectFile), before);
            continue;
        }
        EXPECT_NE(Log().find("Undetected FF files = 2 : spotterbatch detects " + captured), std::string::npos) << Log();
        EXPECT_TRUE(Noted("Undetected FF files = 2"));
        EXPECT_NE(undetected[0].body[0].find("Orvi 123 Undetected FF files = 2 in " + std::string(kSession)),
                  std::string::npos)
            << undetected[0].body[0];
        if (!c.added) {
            EXPECT_EQ(ReadAll(detectFile), before);
            EXPECT_NE(undetected[0].body[0].find("spotterbatch exitcode 22"), std::string::npos);
            EXPECT_NE(undetected[0].body[0].find("the detection file is kept as it was"), std::string::npos);
            continue;
        }
        EXPECT_NE(undetected[0].body[0].find("2 tracks of spotterbatch added to " + detectFile), std::string::npos)
            << undetected[0].body[0];
        std::vector<std::unique_ptr<FTPMeteorRecord>> tracks = platesky_test::ReadTracks(detectFile);
        ASSERT_EQ(tracks.size(), 3u) << ReadAll(detectFile);
        EXPECT_EQ(ReadAll(detectFile).rfind("Meteor Count = 000003", 0), 0u);
        // The night's track first, with its own values; then the two found again, in time order.
        EXPECT_EQ(tracks[0]->ffName, ffsheet_test::FFName(123, evening));
        EXPECT_EQ(tracks[0]->calName, "CAL_000123_20241202_170000_000.txt");
        EXPECT_EQ(tracks[0]->column[0], 300.0);
        EXPECT_EQ(tracks[1]->ffName, ffsheet_test::FFName(123, late));
        EXPECT_EQ(tracks[2]->ffName, ffsheet_test::FFName(123, morning));
        // Their FF files are where the detection file's FF folder is.
        EXPECT_TRUE(fs::exists(archived + ffsheet_test::FFName(123, late)));
        EXPECT_TRUE(fs::exists(archived + ffsheet_test::FFName(123, morning)));
    }
}

// A post-processing cut short (its scheduler killed) left what it was working on in the
// archived folder, and the program it had started wrote its file after it. The next
// post-processing takes it all on: the night's file set aside is the night's, every track of a
// file written after it is merged once, platesky's copy finishes its swap or goes, and the
// mail says what was added.
TEST_F(PostProcessingTest, WhatACutPostProcessingLeftIsTakenOnOnce) {
    NightFF(123);
    AddFF(124, {{2024, 12, 2, 19, 0, 0, 0}});
    AddFF(125, {{2024, 12, 2, 19, 0, 0, 0}});
    const ffsheet_test::Stamp &evening = kEvening, &late = kLate, &morning = kMorning;
    const std::unique_ptr<FTPMeteorRecord> nightTrack = OneOfThreeMeteorsSeen();
    const std::string batchName = std::string("FTPdetectinfo_000123000124000125_") + kSession + ".txt";
    const std::string captureName = std::string("FTPdetectinfo_000123000125_") + kSession + ".txt";
    const auto past = fs::file_time_type::clock::now() - std::chrono::hours(1);

    struct Case {
        const char* name;
        const char* nightName;  // the night's detection file
        const char* left;       // what the cut run left: "aside", "copy" (newer) or "old copy"
        const char* count;      // what the capture's log says, and so the mail
        int added;              // tracks the mail says were added
        const char* exitCode;   // spotterbatch's exit code this time ("": it detects)
    };
    const std::vector<Case> cases = {
        {"spotterbatch's file beside the set-aside one", captureName.c_str(), "aside", "Undetected FF files = 2", 2,
         ""},
        {"spotterbatch fails this time", captureName.c_str(), "aside", "Undetected FF files = 2", 2, "22"},
        {"spotterbatch's file over the night's name", batchName.c_str(), "aside", "Undetected FF files = 2", 2, ""},
        // The capture counted nothing (its subset files were merged by the cut run).
        {"the set-aside file without a count", captureName.c_str(), "aside", "FF files written = 4", 2, ""},
        {"platesky's copy after its file", captureName.c_str(), "copy", "FF files written = 4", -1, ""},
        {"platesky's copy older than its file", captureName.c_str(), "old copy", "FF files written = 4", -1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const std::string& name : platesky_test::FileNames(archived, "FTPdetectinfo_*"))
            fs::remove(archived + name);
        detectFile = archived + c.nightName;
        platesky_test::WriteDetections(detectFile, archived, cal, {nightTrack.get()});
        const std::string left = c.left;
        const std::string copy = archived + c.nightName;
        const std::string copyPath = copy.substr(0, copy.size() - 4) + "C.txt";
        if (left == "aside") {
            // The night's file set aside an hour ago, then the batch detector's file, written by
            // the program the cut run left running.
            fs::copy_file(detectFile, detectFile + ".night");
            fs::last_write_time(detectFile + ".night", past);
            fs::last_write_time(detectFile, past - std::chrono::minutes(1));
            os::ProcessOptions options;
            options.workingFolder = station;
            ASSERT_EQ(os::RunAndWait(std::string(ORVI_BIN_DIR) + "/spotterbatch", {"1", "4", captured}, options), 0);
            ASSERT_TRUE(fs::exists(archived + batchName));
        } else {
            auto calibrated = platesky_test::Track(123, {2024, 12, 2, 19, 0, 0, 0});
            *calibrated = *nightTrack;
            calibrated->calName = "CAL_000123_20241202_230000_000.txt";
            platesky_test::WriteDetections(copyPath, archived, cal, {calibrated.get()});
            if (left == "old copy") fs::last_write_time(copyPath, past);
        }
        if (*c.exitCode != '\0') ::setenv("ORVI_SPOTTERBATCH_EXITCODE", c.exitCode, 1);
        const std::string nightBefore = ReadAll(detectFile), copyBefore = ReadAll(copyPath);
        WriteAll(captured + "/CaptureStats.log", std::string(" Capture started\r\n ") + c.count + "\r\n");
        fs::remove(station::LogFileName());
        mails.clear();
        scheduler::PostProcessing(state, [] { return std::string("Test caption"); },
                                  [this] { mails.push_back(state.mail); })
            .Calibrate();
        ::unsetenv("ORVI_SPOTTERBATCH_EXITCODE");

        // One detection file is left, the night's, under its name.
        EXPECT_EQ(state.detectInfoFile, detectFile) << Log();
        EXPECT_EQ(platesky_test::FileNames(archived, "FTPdetectinfo_*"), std::vector<std::string>{c.nightName})
            << Log();
        if (c.added < 0) {
            EXPECT_EQ(ReadAll(detectFile), left == "copy" ? copyBefore : nightBefore);
            EXPECT_NE(Log().find(copyPath + (left == "copy" ? " renamed to " + detectFile : " removed")),
                      std::string::npos)
                << Log();
            continue;
        }
        // The night's own track with its values, and the two only the batch detector found, once.
        std::vector<std::unique_ptr<FTPMeteorRecord>> tracks = platesky_test::ReadTracks(detectFile);
        EXPECT_EQ(tracks.size(), 3u) << ReadAll(detectFile);
        if (tracks.size() != 3u) continue;
        EXPECT_EQ(tracks[0]->ffName, ffsheet_test::FFName(123, evening));
        EXPECT_EQ(tracks[0]->column[0], 300.0);
        EXPECT_EQ(tracks[1]->ffName, ffsheet_test::FFName(123, late));
        EXPECT_EQ(tracks[2]->ffName, ffsheet_test::FFName(123, morning));
        std::vector<scheduler::MailJob> undetected;
        for (const scheduler::MailJob& mail : mails)
            if (mail.subject == "Orvi 123 Undetected FF files") undetected.push_back(mail);
        EXPECT_EQ(undetected.size(), 1u);
        if (undetected.size() != 1u) continue;
        const std::string count =
            std::string(c.count).rfind("Undetected", 0) == 0 ? c.count : "Detection again cut short";
        const std::string outcome = *c.exitCode == '\0'
                                        ? "2 tracks of spotterbatch added to " + detectFile + "; 2 of them from "
                                        : "spotterbatch exitcode 22: the detection file is kept as it was; 2 tracks "
                                          "added to it from ";
        EXPECT_NE(undetected[0].body[0].find(count + " in " + kSession + "; " + outcome),
                  std::string::npos)
            << undetected[0].body[0];
        EXPECT_NE(undetected[0].body[0].find(", left by a post-processing cut short"), std::string::npos)
            << undetected[0].body[0];
    }
}

// The post-processing waits only for the programs that a killed scheduler left running in the
// station folder (their environment names a scheduler that no longer runs), never for the
// operator's own runs or a live scheduler's children; one that has run past ChildTimeLimitHours=
// from its own start is ended, what it wrote is removed, and that is mailed once. It looks once
// a scheduler run.
TEST_F(PostProcessingTest, OnlyProgramsAKilledSchedulerLeftAreWaitedForAndEndedPastTheirLimit) {
    NightFF(123);
    Detections({{123, Cal(123, {2024, 12, 3, 2, 30, 0, 0})}});
    // Programs of the post-processing's names, out of the scheduler's reach: each runs until its
    // first argument names a file that exists.
    const std::string bin = temp.Folder() + "bin/";
    fs::create_directories(bin);
    for (const char* name : {"binaudit", "ffsheet", "platesky", "spotterbatch"}) {
        WriteAll(bin + name, "#!/bin/sh\nwhile [ ! -e \"$1\" ]; do sleep 0.05; done\n");
        fs::permissions(bin + name, fs::perms::owner_all);
    }
    const std::string release = temp.Folder() + "release";
    const std::string killedScheduler = "999999999:1";  // a pid no process has
    std::vector<std::unique_ptr<os::Process>> started;
    auto start = [&](const char* name, const std::string& launcher, std::vector<std::string> arguments) {
        os::ProcessOptions options;
        options.workingFolder = station;
        options.environment = {{station::kLauncherVariable, launcher.empty() ? std::nullopt
                                                                             : std::optional<std::string>(launcher)}};
        started.push_back(std::make_unique<os::Process>());
        EXPECT_TRUE(started.back()->Start(bin + name, arguments, options));
        return started.back().get();
    };
    struct EndAll {
        std::vector<std::unique_ptr<os::Process>>& processes;
        ~EndAll() {
            for (auto& process : processes) process->Kill();
        }
    } endAll{started};
    auto leftLines = [&] { return CountOf(Log(), "left by an earlier scheduler"); };

    // The operator's ffsheet at its prompt and a live scheduler's binaudit are not waited for;
    // the spotterbatch a killed scheduler left is, until it ends within its time.
    os::Process* operators = start("ffsheet", "", {release});
    os::Process* liveChild = start("binaudit", os::OwnProcessIdentity(), {release});
    os::Process* orphan = start("spotterbatch", killedScheduler, {release + "_spotterbatch"});
    std::thread releaser([&] {
        test_support::WaitUntil([&] { return CountOf(Log(), "the post-processing waits for them") > 0; }, 120);
        WriteAll(release + "_spotterbatch", "");
    });
    post->Calibrate();
    releaser.join();
    EXPECT_TRUE(test_support::WaitUntil([&] { return orphan->Poll().has_value(); }));
    EXPECT_NE(Log().find("Post-processing programs left by an earlier scheduler run in " + station +
                         " (spotterbatch) : the post-processing waits for them"),
              std::string::npos)
        << Log();
    EXPECT_NE(Log().find("The post-processing programs left by an earlier scheduler have ended"), std::string::npos);
    EXPECT_TRUE(operators->Running());
    EXPECT_TRUE(liveChild->Running());
    EXPECT_TRUE(mails.empty());

    // A platesky left stopped, past its time from its own start: ended, its partial copy
    // removed (it would take the night's file's place), mailed once.
    WriteAll(station + "OrviGUI.ini", std::string(kIni) + "ChildTimeLimitHours=0.01\r\n");  // 0.7 s at 50 x
    state.leftProgramsLookedAt = false;
    const std::string partialCopy = archived + "FTPdetectinfo_000123_" + kSession + "C.txt";
    os::Process* hung = start("platesky", killedScheduler, {release + "_platesky", detectFile});
    ASSERT_TRUE(test_support::WaitUntil([&] { return os::CountRunningProcessesIn("platesky", station) == 1; }, 60));
    WriteAll(partialCopy, "Meteor Count = 000001\r\n-------\r\n");
    ::kill(hung->Id(), SIGSTOP);
    fs::remove(station::LogFileName());
    mails.clear();
    post->Calibrate();
    EXPECT_TRUE(test_support::WaitUntil([&] { return hung->Poll().has_value(); })) << Log();
    EXPECT_NE(Log().find("Left by an earlier scheduler, platesky (process " + std::to_string(hung->Id()) +
                         ") was ended"),
              std::string::npos)
        << Log();
    EXPECT_NE(Log().find(partialCopy + " removed : written by platesky"), std::string::npos) << Log();
    EXPECT_EQ(platesky_test::ReadTracks(detectFile).size(), 1u) << ReadAll(detectFile);
    EXPECT_EQ(CountOf(Log(), "Post-processing programs left by an earlier scheduler ran longer than 0.01 hours; "
                             "ended: platesky; the post-processing of " +
                                 std::string(kSession) + " goes on"),
              1)
        << Log();
    std::vector<scheduler::MailJob> leftMails;
    for (const scheduler::MailJob& mail : mails)
        if (mail.subject == "Orvi 123 Programs left running") leftMails.push_back(mail);
    EXPECT_EQ(leftMails.size(), 1u);

    // Once a scheduler run: a later session's post-processing does not look again.
    start("spotterbatch", killedScheduler, {release + "_again"});
    ASSERT_TRUE(test_support::WaitUntil([&] { return os::CountRunningProcessesIn("spotterbatch", station) == 1; }, 60));
    const int linesBefore = leftLines();
    post->Calibrate();
    EXPECT_EQ(leftLines(), linesBefore) << Log();
    EXPECT_TRUE(operators->Running());
}
