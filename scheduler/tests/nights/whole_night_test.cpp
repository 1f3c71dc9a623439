// Whole nights of Duskwatch on the simulated station: the countdown, the cameras' power, the
// real grab2255 through a short night with the stand-in detector, the post-processing, the
// submission zipped, uploaded to a loopback FTP server and checked there, the archive, and the
// mails through a loopback mail server.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "common/ff/ff_file.h"
#include "common/station/captured_folder_names.h"
#include "lib/capture_display/live_view.h"
#include "scheduler/exit_codes.h"
#include "scheduler/tests/nights/night_station.h"
#include "tests/support/wait.h"

using common::ff::MTPcompression_UChar_FileValidity;

namespace fs = std::filesystem;
using night_test::InOrder;
using night_test::NightStation;
using night_test::Read;

namespace {

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The only folder in a folder ("" when there is not exactly one).
std::string OnlyFolder(const std::string& folder) {
    std::vector<std::string> names = NightStation::Names(folder);
    return names.size() == 1 ? folder + "/" + names[0] : "";
}

}  // namespace

TEST(WholeNight, CapturesPostProcessesUploadsVerifiesAndArchives) {
    NightStation night("whole_night");
    // An earlier night's submission, older than MaxDaysToKeep=: the archive takes it.
    const std::string old = night.Path("SubmissionFiles/2027_04_01_000101_02_00_00");
    fs::create_directories(old + "/FTP");
    scheduler_test::WriteBytes(old + "/FTP/FTPdetectinfo_000101_2027_04_01_02_00_00.txt", "Meteor Count = 000000\r\n");

    scheduler_test::DuskwatchRun run = night.RunNight();
    ASSERT_EQ(run.exitCode, scheduler::kExitNightDone) << run.log;

    // The countdown (saved 18 clock seconds into it), then the night in order: cameras on, the
    // capture at dusk, cameras off, post-processing, the zip, its upload and check, the
    // archive, the end.
    EXPECT_TRUE(Has(run.dump, "Time to launch Capturing :    00:01:")) << run.dump;
    EXPECT_TRUE(InOrder(run.log, {"camera_on.bat exitcode : 0",
                                  "------------Procedure TimerProc2------------",
                                  "ParamString : 1 000101 000102 000103 000104 2 " + std::string(night_test::kSunAngle),
                                  "Capturing terminated : Error 0 - Normal completion", "camera_off.bat exitcode : 3",
                                  "------------Procedure Calibrate------------", "-------procedure CheckFTPDetectInfo",
                                  "Zip.fileName : ", "FTP upload succes", "ArchiveZipClick", "CloseForm called"}))
        << run.log;
    EXPECT_EQ(Read(night.Path("power.txt")), "on\noff\n");
    // The capture started at dusk (within the clock's second steps).
    double started = scheduler_test::LoggedSecondsOfDay(run.log, "------------Procedure TimerProc2------------");
    EXPECT_NEAR(scheduler_test::DayDifference(started, scheduler_test::SecondsOfDay(NightStation::Dusk())), 0, 5);

    // The session: out of CapturedFiles, into its submission with its FF files (every one a good
    // FF file) and its detection file.
    EXPECT_TRUE(fs::is_empty(night.Path("CapturedFiles"))) << run.log;
    std::vector<std::string> submissions = NightStation::Names(night.Path("SubmissionFiles"));
    ASSERT_EQ(submissions.size(), 1u) << run.log;  // the old one went into the archive
    const std::string submission = night.Path("SubmissionFiles/" + submissions[0]);
    const std::string session = OnlyFolder(submission + "/CapturedFiles");
    ASSERT_FALSE(session.empty()) << run.log;
    std::vector<fs::path> ff = scheduler_test::FFFiles(session);
    EXPECT_GE(ff.size(), 4u) << run.log;
    for (const fs::path& file : ff) EXPECT_EQ(MTPcompression_UChar_FileValidity(file.c_str()), 0) << file;
    const std::string sessionName = fs::path(session).filename().string();
    EXPECT_TRUE(fs::exists(submission + "/ArchivedFiles/" + sessionName)) << run.log;
    bool detections = false;
    for (const std::string& name : NightStation::Names(submission + "/FTP"))
        detections = detections || name.rfind("FTPdetectinfo_", 0) == 0;
    EXPECT_TRUE(detections) << run.log;
    EXPECT_FALSE(NightStation::Names(submission + "/Logs").empty());

    // The zip: sent, the server's copy the same bytes, and it tests good.
    const std::string zip = submissions[0] + "_01.zip";
    EXPECT_EQ(NightStation::Names(night.Path("Transmitted")), std::vector<std::string>{zip}) << run.log;
    EXPECT_TRUE(NightStation::Names(night.Path("Submitted")).empty()) << run.log;
    EXPECT_EQ(Read(night.Ftp().Home() + "upload/" + zip), Read(night.Path("Transmitted/" + zip)));
    std::string unzip;
    EXPECT_TRUE(night_test::ZipTestsGood(night.Path("Transmitted/" + zip), &unzip)) << unzip;
    EXPECT_TRUE(Has(unzip, "FTPdetectinfo_")) << unzip;

    // The archive took the old submission, and only it.
    EXPECT_FALSE(fs::exists(old));
    bool archived = false;
    for (const auto& e : fs::recursive_directory_iterator(night.Station().Temp() / "Archive"))
        archived = archived || Has(e.path().filename().string(), "2027_04_01_000101_02_00_00");
    EXPECT_TRUE(archived) << run.log;

    // Every camera calibrated on the night: a good night sends no mail.
    EXPECT_TRUE(Has(run.log, "Camera 000104 updated : CAL_000104_")) << run.log;
    EXPECT_EQ(night.MailSubjects(), std::vector<std::string>{}) << run.log;

    // No password in any file of the station but the secrets file.
    for (const auto& e : fs::recursive_directory_iterator(night.Path(""))) {
        if (!e.is_regular_file() || e.path().filename() == "OrviGUI.secrets") continue;
        std::string text = Read(e.path().string());
        EXPECT_FALSE(Has(text, night_test::kFtpPassword)) << e.path();
        EXPECT_FALSE(Has(text, night_test::kSmtpPassword)) << e.path();
    }
}

// The live viewers save their snapshots beside the sessions, in CapturedFiles/<date>_Snapshots/.
// Such a folder is no session: the night takes its capture's session as the night's (also when
// a snapshot folder was made after the session), sends it alone, names its log after it, mails
// nothing, and leaves the snapshot folders as they were.
TEST(WholeNight, TheLiveViewersSnapshotFoldersArePassedOver) {
    NightStation night("snapshot_night");
    const std::string captured = night.Path("CapturedFiles");
    // A snapshot folder of an earlier day, older than the night's session.
    const std::string earlier = captured + "/" + common::station::SnapshotFolderName(2027, 6, 19);
    fs::create_directories(earlier);
    scheduler_test::WriteBytes(earlier + "/Snapshot_0001.bmp", "BM a snapshot of the sky");
    std::string during;
    const uint8_t frame[4 * 8] = {9, 8, 7};

    scheduler_test::DuskwatchRun run = night.RunNightWhile([&](os::Process&) {
        // A viewer's snapshot taken while the night's capture runs: its folder is newer than
        // the session's, as the viewer makes it (today's date on the test's own clock).
        ASSERT_TRUE(test_support::WaitUntil([&] { return !scheduler_test::FFFiles(captured).empty(); }, 300));
        capture::Snapshots snapshots(captured + "/");
        snapshots.Request();
        snapshots.Take(frame, 4, 8, [](const std::string&) {});
        during = snapshots.Folder();
    });
    ASSERT_EQ(run.exitCode, scheduler::kExitNightDone) << run.log;
    ASSERT_TRUE(common::station::IsSnapshotFolderName(fs::path(during).parent_path().filename().string())) << during;

    // Only the night's session was taken: submitted, sent, its log named after it.
    std::vector<std::string> submissions = NightStation::Names(night.Path("SubmissionFiles"));
    ASSERT_EQ(submissions.size(), 1u) << run.log;
    EXPECT_EQ(NightStation::Names(night.Path("SubmissionFiles/" + submissions[0] + "/Logs")),
              std::vector<std::string>{"DuskwatchGUI_" + submissions[0] + ".log"});
    EXPECT_EQ(NightStation::Names(night.Path("Transmitted")), std::vector<std::string>{submissions[0] + "_01.zip"})
        << run.log;
    EXPECT_EQ(night.MailSubjects(), std::vector<std::string>{}) << run.log;
    EXPECT_FALSE(Has(run.log, "Snapshots")) << run.log;
    for (const std::string& log : run.logNames) EXPECT_FALSE(Has(log, "Snapshots")) << log;

    // The snapshot folders, and nothing else, stay in CapturedFiles as they were.
    std::vector<std::string> snapshotFolders = {fs::path(earlier).filename().string(),
                                                fs::path(during).parent_path().filename().string()};
    std::sort(snapshotFolders.begin(), snapshotFolders.end());
    EXPECT_EQ(NightStation::Names(captured), snapshotFolders);
    EXPECT_EQ(NightStation::Names(earlier), std::vector<std::string>{"Snapshot_0001.bmp"});
    EXPECT_EQ(Read(earlier + "/Snapshot_0001.bmp"), "BM a snapshot of the sky");
    EXPECT_EQ(NightStation::Names(during), std::vector<std::string>{"Snapshot_0001.bmp"});
    EXPECT_EQ(fs::file_size(during + "Snapshot_0001.bmp"), 1078u + 32u);
}
