// Nights with faults on the simulated station, each checked for the order of what happened and
// for what was kept: the capture program killed, a hung detector, the FTP server gone during
// the upload (and the next night's retry), and a full disk.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "common/ff_file.h"
#include "scheduler/exit_codes.h"
#include "scheduler/tests/nights/night_station.h"
#include "tests/support/wait.h"

namespace fs = std::filesystem;
using night_test::InOrder;
using night_test::NightStation;
using night_test::Read;

namespace {

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

bool Mailed(const NightStation& night, const std::string& subject) {
    for (const std::string& s : night.MailSubjects())
        if (s == subject) return true;
    return false;
}

// The night's submission folder (the only one); empty when there is not exactly one.
std::string Submission(const NightStation& night) {
    std::vector<std::string> names = NightStation::Names(night.Path("SubmissionFiles"));
    return names.size() == 1 ? night.Path("SubmissionFiles/" + names[0]) : "";
}

}  // namespace

TEST(FaultNight, CaptureKilledTheFailureIsMailedTheFinishedFFFilesKeptAndTheNightSubmitted) {
    NightStation night("fault_killed");
    const std::string captured = night.Path("CapturedFiles");
    std::vector<fs::path> before;
    scheduler_test::DuskwatchRun run = night.RunNightWhile([&](os::Process& duskwatch) {
        // Once the cameras have written FF files, the capture program is killed.
        ASSERT_TRUE(test_support::WaitUntil([&] { return scheduler_test::FFFiles(captured).size() >= 8; }, 120));
        before = scheduler_test::FFFiles(captured);
        pid_t grab = scheduler_test::ChildNamed(duskwatch.Id(), "grab2255");
        ASSERT_NE(grab, 0);
        kill(grab, SIGKILL);
    });
    ASSERT_EQ(run.exitCode, scheduler::kExitNightDone) << run.log;
    EXPECT_TRUE(InOrder(run.log, {"Capturing terminated : Error 137", "camera_off.bat exitcode : 3",
                                  "Reprocessing ArchivedSession : ", "spotterbatch exitcode : 0",
                                  "Zip.fileName : ", "FTP upload succes"}))
        << run.log;
    // The failure mail with the capture's end in it, through the mail server.
    ASSERT_TRUE(test_support::WaitUntil([&] { return Mailed(night, "Orvi 101 Capture Failed"); }, 30));
    bool text = false;
    for (const std::string& mail : night.Smtp().RawMessages()) text = text || Has(mail, "Capturing terminated : Error 137");
    EXPECT_TRUE(text);
    // Every FF file finished before the kill is in the submission, a good FF file.
    const std::string submission = Submission(night);
    ASSERT_FALSE(submission.empty()) << run.log;
    std::vector<fs::path> kept = scheduler_test::FFFiles(submission);
    for (const fs::path& file : before) {
        auto found = std::find_if(kept.begin(), kept.end(), [&](const fs::path& k) { return k.filename() == file.filename(); });
        if (found == kept.end()) {
            ADD_FAILURE() << file << " is gone";
            continue;
        }
        EXPECT_EQ(MTPcompression_UChar_FileValidity(found->c_str()), 0) << *found;
    }
    // The detection file spotterbatch made, sent in the zip.
    bool detections = false;
    for (const std::string& name : NightStation::Names(submission + "/FTP"))
        detections = detections || name.rfind("FTPdetectinfo_", 0) == 0;
    EXPECT_TRUE(detections) << run.log;
    EXPECT_EQ(NightStation::Names(night.Path("Transmitted")).size(), 1u) << run.log;
}

TEST(FaultNight, AHungDetectorIsEndedAfterItsLimitAndTheNightGoesOn) {
    NightStation night("fault_hung_detector");
    // Camera 102's detections never end. The limit is half an hour of the clock: the clock runs
    // fast enough for it to pass in seconds (the sky skips frames meanwhile).
    night.Station().Env("ORVI_SPOTTER_HANG", "1");
    night.Station().Env("ORVI_SPOTTER_FAULTMATCH", "FF_000102_");
    scheduler_test::DuskwatchRun run = night.RunNightWhile([](os::Process&) {}, 0, 90.0, 200000000LL + 400LL * (640 * 480 * 4 + 20));
    ASSERT_EQ(run.exitCode, scheduler::kExitNightDone) << run.log;
    EXPECT_TRUE(InOrder(run.log, {"stopped after 30 minutes, file left undetected",
                                  "Capturing terminated : Error 0 - Normal completion", "camera_off.bat exitcode : 3",
                                  "------------Procedure Calibrate------------", "Zip.fileName : ",
                                  "FTP upload succes"}))
        << run.log;
    EXPECT_EQ(NightStation::Names(night.Path("Transmitted")).size(), 1u) << run.log;
}

TEST(FaultNight, FtpServerStoppedDuringTheUploadTheZipWaitsAndTheNextNightSendsIt) {
    NightStation night("fault_ftp_stopped");
    night.Ftp().SetStalling(true);  // the server stops answering once it has the file
    std::string waiting;
    scheduler_test::DuskwatchRun run = night.RunNightWhile([&](os::Process&) {
        // Once the zip has reached the server, the server goes away.
        ASSERT_TRUE(test_support::WaitUntil(
            [&] {
                std::vector<std::string> zips = NightStation::Names(night.Path("Submitted"));
                if (zips.size() != 1) return false;
                waiting = zips[0];
                std::error_code ec;
                auto sent = fs::file_size(night.Ftp().Home() + "upload/" + waiting, ec);
                return !ec && sent == fs::file_size(night.Path("Submitted/" + waiting), ec) && !ec;
            },
            400));
        night.Ftp().Stop();
    }, 0, 6.0, night_test::kFreeBytes, 500.0);
    ASSERT_EQ(run.exitCode, scheduler::kExitNightDone) << run.log;
    EXPECT_TRUE(InOrder(run.log, {"Zip.fileName : ", "FTP Upload Error", "ArchiveZipClick", "CloseForm called"}))
        << run.log;
    EXPECT_FALSE(Has(run.log, "FTP upload succes")) << run.log;
    EXPECT_EQ(NightStation::Names(night.Path("Submitted")), std::vector<std::string>{waiting}) << run.log;
    EXPECT_TRUE(NightStation::Names(night.Path("Transmitted")).empty()) << run.log;

    // The next night, the server back: tonight's zip and last night's both go, each checked.
    std::string error;
    testservers::FtpServerOptions options;
    options.folder = night.Station().Temp().string() + "/servers/ftp2";
    options.password = night_test::kFtpPassword;
    ASSERT_TRUE(night.Ftp().Start(options, &error)) << error;
    fs::create_directories(night.Ftp().Home() + "upload");
    night.WriteIni({});
    scheduler_test::DuskwatchRun next = night.RunNightWhile([](os::Process&) {}, 1);
    ASSERT_EQ(next.exitCode, scheduler::kExitNightDone) << next.log;
    std::vector<std::string> sent = NightStation::Names(night.Path("Transmitted"));
    ASSERT_EQ(sent.size(), 2u) << next.log;
    EXPECT_TRUE(NightStation::Names(night.Path("Submitted")).empty()) << next.log;
    for (const std::string& zip : sent) {
        EXPECT_EQ(Read(night.Ftp().Home() + "upload/" + zip), Read(night.Path("Transmitted/" + zip))) << zip;
        std::string unzip;
        EXPECT_TRUE(night_test::ZipTestsGood(night.Path("Transmitted/" + zip), &unzip)) << unzip;
    }
    EXPECT_NE(std::find(sent.begin(), sent.end(), waiting), sent.end()) << next.log;
}

TEST(FaultNight, AFullDiskStopsTheCaptureWithItsCodeAndTheNightGoesOn) {
    NightStation night("fault_full_disk");
    // Less than one FF file beyond the space the capture keeps free.
    scheduler_test::DuskwatchRun run = night.RunNightWhile([](os::Process&) {}, 0, 6.0, 200000000LL + 1000LL);
    ASSERT_EQ(run.exitCode, scheduler::kExitNightDone) << run.log;
    EXPECT_TRUE(InOrder(run.log, {"No disk space to capture", "Capture ended early: disk full (exit code 72)",
                                  "Capturing terminated : Error72 - Capture ended early: disk full",
                                  "camera_off.bat exitcode : 3", "CapturedSession : ", "Zip.fileName : "}))
        << run.log;
    ASSERT_TRUE(test_support::WaitUntil([&] { return Mailed(night, "Orvi 101 Capture Failed"); }, 30));
    // Nothing captured: the session, its capture log saying why, is submitted and sent.
    const std::string submission = Submission(night);
    ASSERT_FALSE(submission.empty()) << run.log;
    std::vector<std::string> sessions = NightStation::Names(submission + "/CapturedFiles");
    ASSERT_EQ(sessions.size(), 1u) << run.log;
    EXPECT_TRUE(Has(Read(submission + "/CapturedFiles/" + sessions[0] + "/CaptureStats.log"),
                    "Capture ended early: disk full (exit code 72)"));
    EXPECT_EQ(NightStation::Names(night.Path("Transmitted")).size(), 1u) << run.log;
    EXPECT_TRUE(scheduler_test::FFFiles(submission).empty());
}
