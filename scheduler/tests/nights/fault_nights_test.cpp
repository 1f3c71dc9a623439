// Nights with faults on the simulated station, each checked for the order of what happened and
// for what was kept: the capture program killed, a hung detector, a hung post-processing
// program, the FTP server gone during the upload (and the next night's retry), and a full disk.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "common/ff/ff_file.h"
#include "base/process.h"
#include "platform/grabbers/sky/sky_truth_log.h"
#include "scheduler/exit_codes.h"
#include "scheduler/tests/nights/night_station.h"
#include "tests/support/files.h"
#include "tests/support/wait.h"
#include "tests/standins/spotter/ff_block.h"
#include "tests/standins/spotter/spotter_tracks.h"

using common::ff::MTPcompression_UChar_FileValidity;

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
        // Once four FF files are written, the capture program is killed (a busy machine
        // delivers fewer frames in the sped-up night, so the test asks for no more than that).
        ASSERT_TRUE(test_support::WaitUntil([&] { return scheduler_test::FFFiles(captured).size() >= 4; }, 300));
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

// True while the process runs: not ended, nor ended and waiting to be reaped by whichever
// process took it over from its killed parent.
bool Running(pid_t pid) {
    const std::string stat = Read("/proc/" + std::to_string(pid) + "/stat");
    const size_t close = stat.rfind(')');
    return close != std::string::npos && close + 2 < stat.size() && stat[close + 2] != 'Z' && stat[close + 2] != 'X';
}

// The scheduler killed during the capture (kill -9) and started again: the capture it left runs
// on alone, the new scheduler starts no second one beside it but waits for it, and then
// post-processes and sends its session, once.
TEST(FaultNight, ASchedulerKilledDuringTheCaptureIsStartedAgainAndTakesOnItsCaptureWhole) {
    NightStation night("fault_scheduler_killed");
    const std::string captured = night.Path("CapturedFiles");
    pid_t orphan = 0;
    // Ends the capture left behind should the test stop early.
    struct EndsWithTheTest {
        pid_t& pid;
        ~EndsWithTheTest() {
            if (pid != 0) kill(pid, SIGKILL);
        }
    } endOrphan{orphan};
    // The capture, planned for the whole night, goes on until the test stops it as an operator
    // would (CTRL-P twice): once the second scheduler has found it running.
    const std::string stop = night.Station().Temp().string() + "/stop_the_capture";
    const std::string script = night.Station().Temp().string() + "/grab2255_script.txt";
    scheduler_test::WriteBytes(script, "waitfile " + stop + "\nkey ^P\nkey ^P\nwait 86400000\n");
    night.Station().Env("ORVI_INPUT_SCRIPT_grab2255", script);
    const long long wholeNight = 200000000LL + 100000LL * (640 * 480 * 4 + 20);
    const auto started = std::chrono::steady_clock::now();
    night.RunNightWhile(
        [&](os::Process& duskwatch) {
            ASSERT_TRUE(test_support::WaitUntil([&] { return scheduler_test::FFFiles(captured).size() >= 8; }, 300));
            orphan = scheduler_test::ChildNamed(duskwatch.Id(), "grab2255");
            ASSERT_NE(orphan, 0);
            kill(duskwatch.Id(), SIGKILL);
        },
        0, 6.0, wholeNight);
    ASSERT_NE(orphan, 0);
    ASSERT_TRUE(Running(orphan)) << "the capture did not outlive its scheduler";
    // Started again at once, its clock where the first one's would be.
    const double realSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    scheduler_test::DuskwatchRun run = night.Station().RunWhile(
        NightStation::Dusk() - 90 + 6.0 * realSeconds, 6.0, wholeNight, 600.0, [&](os::Process& restarted) {
            // It has found the capture, or started a second one beside it.
            EXPECT_TRUE(test_support::WaitUntil(
                [&] {
                    return Has(night.Station().LogsSoFar(), "A capture of this station runs already") ||
                           scheduler_test::ChildNamed(restarted.Id(), "grab2255") != 0;
                },
                300));
            scheduler_test::WriteBytes(stop, "");
        });
    ASSERT_EQ(run.exitCode, scheduler::kExitNightDone) << run.log;
    EXPECT_FALSE(Running(orphan)) << "the night ended while its capture ran";
    orphan = 0;
    EXPECT_TRUE(InOrder(run.log, {"A capture of this station runs already (session " + captured + "/",
                                  "no second capture is started, the night waits for it to end",
                                  "The running capture has ended : session " + captured + "/",
                                  "Capturing terminated : Error 0 - Normal completion", "camera_off.bat exitcode : 3",
                                  "CapturedSession : " + captured + "/", "------------Procedure Calibrate------------",
                                  "Zip.fileName : ", "FTP upload succes", "CloseForm called"}))
        << run.log;
    // One capture, one session: it finished its night whole (merged and archived) and was sent,
    // once.
    const std::string submission = Submission(night);
    ASSERT_FALSE(submission.empty()) << run.log;
    const std::vector<std::string> sessions = NightStation::Names(submission + "/CapturedFiles");
    ASSERT_EQ(sessions.size(), 1u) << run.log;
    EXPECT_TRUE(NightStation::Names(captured).empty()) << run.log;
    const std::string session = submission + "/CapturedFiles/" + sessions[0];
    EXPECT_EQ(test_support::FileLines(session + "/CaptureRuns.txt").size(), 1u);
    const std::string captureLog = Read(session + "/CaptureStats.log");
    EXPECT_TRUE(Has(captureLog, "\r\n Done with Processing \r\n")) << captureLog;
    EXPECT_FALSE(Has(captureLog, "(exit code ")) << captureLog;
    bool merged = false;
    for (const std::string& name : NightStation::Names(submission + "/ArchivedFiles/" + sessions[0]))
        merged = merged || (name.rfind("FTPdetectinfo_", 0) == 0 && !Has(name, "Subset"));
    EXPECT_TRUE(merged) << run.log;
    for (const fs::path& file : scheduler_test::FFFiles(session))
        EXPECT_EQ(MTPcompression_UChar_FileValidity(file.c_str()), 0) << file;
    EXPECT_EQ(night_test::ExpectZipsSentWhole(night).size(), 1u) << run.log;
    EXPECT_EQ(NightStation::Names(night.Ftp().Home() + "upload").size(), 1u);
    EXPECT_FALSE(Mailed(night, "Orvi 101 Capture Failed"));
}

// A count of FF files never detected, forged as the capture's CaptureStats.log line by
// camera_off.bat (which runs after the capture and before the post-processing) in every captured
// session: for a night whose detectors all finish, so that the real capture writes no count.
void CaptureSaysUndetected(NightStation& night, const std::string& what) {
    scheduler_test::WriteBytes(night.Path("camera_off.bat"),
                               "echo off >> power.txt\nfor session in CapturedFiles/*/; do\n"
                               "  printf ' Undetected FF files = " + what + "\\r\\n' >> \"$session/CaptureStats.log\"\n"
                               "done\nexit 3\n");
}

// The counts of the lines " Undetected FF files = %d" in a capture's log, in order.
std::vector<int> UndetectedCountsLogged(const std::string& captureStatsLog) {
    const std::string key = " Undetected FF files = ";
    std::vector<int> counts;
    for (const std::string& line : test_support::FileLines(captureStatsLog))
        if (line.rfind(key, 0) == 0) counts.push_back(std::atoi(line.c_str() + key.size()));
    return counts;
}

// The tracks of camera 102 in the detection file of the one zip sent.
int TracksOf102InTheZipSent(NightStation& night, std::string* names) {
    std::vector<std::string> zips = NightStation::Names(night.Path("Transmitted"));
    if (zips.size() != 1) return -1;
    const std::string folder = night.Station().Temp().string() + "/unzipped";
    os::ProcessOptions quiet;
    if (os::RunAndWait("/usr/bin/unzip", {"-o", "-q", night.Path("Transmitted/" + zips[0]), "-d", folder}, quiet) != 0)
        return -1;
    int tracks = 0;
    for (const std::string& name : NightStation::Names(folder)) {
        *names += name + " ";
        if (name.rfind("FTPdetectinfo_", 0) == 0) tracks += test_support::CountOf(Read(folder + "/" + name), "\nFF_000102_");
    }
    return tracks;
}

// True once camera 102 has written an FF file in which the detector finds a meteor: one of the
// meteors that the sky logged falls in the block's frames.
bool Camera102HasAMeteor(NightStation& night) {
    const std::vector<grabbers::sky::SkyMeteorTruth> truth =
        grabbers::sky::ReadSkyTruthLog(night.Station().Temp().string() + "/SkyTruth.txt");
    for (const fs::path& file : scheduler_test::FFFiles(night.Path("CapturedFiles"))) {
        spotter::FFBlock block;
        std::string error;
        if (file.filename().string().rfind("FF_000102_", 0) != 0) continue;
        if (spotter::ReadFFBlock(file.string(), block, &error) && !spotter::TracksInBlock(block, truth).empty())
            return true;
    }
    return false;
}

TEST(FaultNight, AHungDetectorIsEndedAfterItsLimitAndItsFilesAreDetectedAgain) {
    NightStation night("fault_hung_detector");
    // Camera 102's detections never end. The limit is half an hour of the clock: the clock runs
    // fast enough for it to pass in seconds (the sky skips frames meanwhile).
    night.Station().Env("ORVI_SPOTTER_HANG", "1");
    night.Station().Env("ORVI_SPOTTER_FAULTMATCH", "FF_000102_");
    night.Station().Env("ORVI_SKY_METEOR_INTERVAL_S", "1");
    // At that speed the sky renders few frames, the fewer the busier the machine: the capture
    // goes on (the disk room lets it take the whole night) until camera 102 has written a file
    // with a meteor, and is then stopped as an operator stops it, with CTRL-P twice.
    const std::string enough = night.Station().Temp().string() + "/camera_102_has_a_meteor";
    const std::string script = night.Station().Temp().string() + "/grab2255_script.txt";
    scheduler_test::WriteBytes(script, "waitfile " + enough + "\nkey ^P\nkey ^P\nwait 86400000\n");
    night.Station().Env("ORVI_INPUT_SCRIPT_grab2255", script);
    scheduler_test::DuskwatchRun run = night.RunNightWhile(
        [&](os::Process&) {
            ASSERT_TRUE(test_support::WaitUntil([&] { return Camera102HasAMeteor(night); }, 600));
            scheduler_test::WriteBytes(enough, "");
        },
        0, 90.0, 200000000LL + 100000LL * (640 * 480 * 4 + 20), 900.0);
    ASSERT_EQ(run.exitCode, scheduler::kExitNightDone) << run.log;
    // The capture itself counted the files no detector finished, once, at the end of its night:
    // camera 102's files at least.
    const std::string submission = Submission(night);
    ASSERT_FALSE(submission.empty()) << run.log;
    const std::vector<std::string> sessions = NightStation::Names(submission + "/CapturedFiles");
    ASSERT_EQ(sessions.size(), 1u) << run.log;
    const std::string captureLog = submission + "/CapturedFiles/" + sessions[0] + "/CaptureStats.log";
    const std::vector<int> counts = UndetectedCountsLogged(captureLog);
    ASSERT_EQ(counts.size(), 1u) << Read(captureLog);
    ASSERT_GT(counts[0], 0) << Read(captureLog);
    const std::string count = "Undetected FF files = " + std::to_string(counts[0]);
    // The scheduler read that count and had the session detected again.
    EXPECT_TRUE(InOrder(run.log, {"Enter CTRL-P again to verify stop capture",
                                  "stopped after 30 minutes, file left undetected",
                                  "Capturing terminated : Error 0 - Normal completion", "camera_off.bat exitcode : 3",
                                  "------------Procedure Calibrate------------",
                                  count + " : spotterbatch detects ", "tracks of spotterbatch added to ",
                                  "Zip.fileName : ", "FTP upload succes"}))
        << run.log;
    EXPECT_EQ(NightStation::Names(night.Path("Transmitted")).size(), 1u) << run.log;
    // The hung camera's tracks reached the server in the night's detection file; the operator
    // was told how many files the capture had left.
    std::string names;
    EXPECT_GT(TracksOf102InTheZipSent(night, &names), 0) << names << run.log;
    ASSERT_TRUE(test_support::WaitUntil([&] { return Mailed(night, "Orvi 101 Undetected FF files"); }, 300)) << run.log;
    bool counted = false;
    for (const std::string& mail : night.Smtp().RawMessages()) counted = counted || Has(mail, count + " in ");
    EXPECT_TRUE(counted) << count;
}

// The batch detector hangs too: it is ended after the post-processing's time limit, which is
// logged and mailed, the night's own detection file stays as it was, and the night is sent. The
// capture's detectors all finish, so the capture writes no count: the count is forged.
TEST(FaultNight, AHungPostProcessingProgramIsEndedAfterItsLimitAndTheNightIsSent) {
    night_test::NightOptions options;
    options.extraIni = "ChildTimeLimitHours=0.02\r\n";  // 72 seconds of the clock
    NightStation night("fault_hung_batch", options);
    night.Station().Env("ORVI_SPOTTERBATCH_SLEEPMS", "1000000000");
    CaptureSaysUndetected(night, "3");
    scheduler_test::DuskwatchRun run = night.RunNightWhile([](os::Process&) {}, 0, 6.0, night_test::kFreeBytes, 400.0);
    ASSERT_EQ(run.exitCode, scheduler::kExitNightDone) << run.log;
    EXPECT_TRUE(InOrder(run.log, {"camera_off.bat exitcode : 3", "Undetected FF files = 3 : spotterbatch detects ",
                                  "spotterbatch ran longer than 0.02 hours on ", "the detection file is kept as it was",
                                  "Zip.fileName : ", "FTP upload succes", "CloseForm called"}))
        << run.log;
    EXPECT_EQ(night_test::ExpectZipsSentWhole(night).size(), 1u) << run.log;
    ASSERT_TRUE(test_support::WaitUntil([&] { return Mailed(night, "Orvi 101 Program ended"); }, 60)) << run.log;
    EXPECT_TRUE(Mailed(night, "Orvi 101 Undetected FF files"));
}

// The operator's own ffsheet, started by hand in the station folder and left at its first
// prompt, is no program of a killed scheduler: the night neither waits for it nor mails it, and
// leaves it running.
TEST(FaultNight, AnOperatorsProgramLeftAtItsPromptNeverHoldsTheNight) {
    night_test::NightOptions options;
    options.extraIni = "ChildTimeLimitHours=0.02\r\n";
    NightStation night("fault_operator_program", options);
    // The operator's terminal, where ffsheet asks for the FF folder and nobody answers.
    const int terminal = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(terminal, 0);
    ASSERT_EQ(grantpt(terminal), 0);
    ASSERT_EQ(unlockpt(terminal), 0);
    const int keyboard = open(ptsname(terminal), O_RDWR | O_NOCTTY);
    ASSERT_GE(keyboard, 0);
    os::ProcessOptions byHand;
    byHand.workingFolder = night.Path("");
    byHand.stdinFd = keyboard;
    os::Process ffsheet;
    ASSERT_TRUE(ffsheet.Start(std::string(ORVI_BIN_DIR) + "/ffsheet", {}, byHand));
    close(keyboard);
    struct EndsWithTheTest {
        os::Process& ffsheet;
        int terminal;
        ~EndsWithTheTest() {
            ffsheet.Kill();
            close(terminal);
        }
    } endFfsheet{ffsheet, terminal};
    scheduler_test::DuskwatchRun run = night.RunNightWhile([](os::Process&) {}, 0, 6.0, night_test::kFreeBytes, 400.0);
    ASSERT_EQ(run.exitCode, scheduler::kExitNightDone) << run.log;
    EXPECT_EQ(test_support::CountOf(run.log, "left by an earlier scheduler"), 0) << run.log;
    EXPECT_TRUE(InOrder(run.log, {"ExecuteFile : binaudit", "Zip.fileName : ", "FTP upload succes", "CloseForm called"}))
        << run.log;
    EXPECT_FALSE(ffsheet.Poll().has_value()) << "the operator's ffsheet was ended";
    EXPECT_FALSE(Mailed(night, "Orvi 101 Programs left running"));
}

TEST(FaultNight, FtpServerStoppedDuringTheUploadTheZipWaitsAndTheNextNightSendsIt) {
    NightStation night("fault_ftp_stopped");
    night.Ftp().SetStalling(true);  // the server stops answering once it has the file
    std::string waiting;
    scheduler_test::DuskwatchRun run = night.RunNightWhile([&](os::Process&) {
        // Once the zip has reached the server, the server goes away. The zip is found by what
        // the server holds: the station may have begun its download check by then, whose file
        // lies in Submitted beside the zip until the check gives up.
        ASSERT_TRUE(test_support::WaitUntil(
            [&] {
                for (const std::string& name : NightStation::Names(night.Ftp().Home() + "upload")) {
                    std::error_code sentError, keptError;
                    const auto sent = fs::file_size(night.Ftp().Home() + "upload/" + name, sentError);
                    const auto kept = fs::file_size(night.Path("Submitted/" + name), keptError);
                    if (!sentError && !keptError && sent == kept) {
                        waiting = name;
                        return true;
                    }
                }
                return false;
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
    // The operator is told that the night's zip waits.
    ASSERT_TRUE(test_support::WaitUntil([&] { return Mailed(night, "Orvi 101 Submission not sent"); }, 60)) << run.log;
    bool named = false;
    for (const std::string& mail : night.Smtp().RawMessages())
        named = named || Has(mail, "The zip " + waiting + " was not sent");
    EXPECT_TRUE(named);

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
    const auto sent = night_test::ExpectZipsSentWhole(night);
    ASSERT_EQ(sent.size(), 2u) << next.log;
    EXPECT_TRUE(sent[0].first == waiting || sent[1].first == waiting) << next.log;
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

// The scheduler killed (kill -9) during its post-processing while one of its programs runs: the
// program, left to run on alone, finishes and writes its file, before the next night or while
// the next night has begun, or it hangs (stopped) and never ends by itself: the next night ends
// it past its time, mails that once and goes on, and the night after does not wait again. The
// next night sends the cut night whole: under the capture's name, with every track of every FF
// file once.
struct CutCase {
    const char* name;
    const char* child;          // the program running when the scheduler is killed
    bool endsBeforeNextNight;   // false: it still runs when the next night starts
    bool hangs = false;         // it is stopped (kill -STOP) and never ends by itself
};

void PrintTo(const CutCase& c, std::ostream* out) { *out << c.name; }

class CutPostProcessingNight : public ::testing::TestWithParam<CutCase> {};

// A program of the station folder, found before the real one, that waits until the file `go`
// exists and then becomes the real program: it runs on for as long as the test wants.
void HeldProgram(NightStation& night, const std::string& name, const std::string& go) {
    scheduler_test::WriteBytes(night.Path(name), "#!/bin/sh\nwhile [ ! -e '" + go +
                                                    "' ]; do sleep 0.05; done\nexec '" + ORVI_BIN_DIR + "/" + name +
                                                    "' \"$@\"\n");
    fs::permissions(night.Path(name), fs::perms::owner_all);
}

// The names of the night's detection files in a folder: no subset files.
std::vector<std::string> NightDetectionFiles(const std::string& folder) {
    std::vector<std::string> names;
    for (const std::string& name : NightStation::Names(folder))
        if (name.rfind("FTPdetectinfo_", 0) == 0 && !Has(name, "Subset")) names.push_back(name);
    return names;
}

TEST_P(CutPostProcessingNight, TheNextNightSendsItWholeUnderItsName) {
    const CutCase& c = GetParam();
    night_test::NightOptions options;
    // 72 seconds of the clock: the orphan that hangs is past it when the next night looks.
    if (c.hangs) options.extraIni = "ChildTimeLimitHours=0.02\r\n";
    NightStation night(std::string("fault_cut_") + c.name, options);
    // The detector fails on every FF file of camera 102: the capture counts them undetected and
    // the post-processing has spotterbatch detect the session again.
    night.Station().Env("ORVI_SPOTTER_EXITCODE", "7");
    night.Station().Env("ORVI_SPOTTER_FAULTMATCH", "FF_000102_");
    night.Station().Env("ORVI_SKY_METEOR_INTERVAL_S", "1");
    const std::string go = night.Station().Temp().string() + "/go";
    HeldProgram(night, c.child, go);
    // The capture goes on until camera 102 has written a file with a meteor (one that only
    // spotterbatch finds), and is then stopped with CTRL-P twice.
    const std::string enough = night.Station().Temp().string() + "/camera_102_has_a_meteor";
    const std::string script = night.Station().Temp().string() + "/grab2255_script.txt";
    scheduler_test::WriteBytes(script, "waitfile " + enough + "\nkey ^P\nkey ^P\nwait 86400000\n");
    night.Station().Env("ORVI_INPUT_SCRIPT_grab2255", script);
    pid_t orphan = 0;
    struct EndsWithTheTest {
        pid_t& pid;
        const std::string& go;
        ~EndsWithTheTest() {
            scheduler_test::WriteBytes(go, "");
            if (pid != 0) kill(pid, SIGKILL);
        }
    } endOrphan{orphan, go};
    night.RunNightWhile(
        [&](os::Process& duskwatch) {
            ASSERT_TRUE(test_support::WaitUntil([&] { return Camera102HasAMeteor(night); }, 600));
            scheduler_test::WriteBytes(enough, "");
            ASSERT_TRUE(test_support::WaitUntil(
                [&] { return (orphan = scheduler_test::ChildNamed(duskwatch.Id(), c.child)) != 0; }, 600));
            kill(duskwatch.Id(), SIGKILL);
        },
        0, 6.0, 200000000LL + 100000LL * (640 * 480 * 4 + 20), 900.0);
    ASSERT_NE(orphan, 0);
    ASSERT_TRUE(Running(orphan)) << c.child << " did not outlive its scheduler";
    const std::vector<std::string> sessions = NightStation::Names(night.Path("CapturedFiles"));
    ASSERT_EQ(sessions.size(), 1u);
    const std::string session = sessions[0];
    const std::string archived = night.Path("ArchivedFiles/" + session);
    const std::string nightName = "FTPdetectinfo_000101000104_" + session + ".txt";
    if (c.endsBeforeNextNight) {
        scheduler_test::WriteBytes(go, "");
        ASSERT_TRUE(test_support::WaitUntil([&] { return !Running(orphan); }, 300));
        // What the orphan left beside the capture's detection file.
        EXPECT_GT(NightDetectionFiles(archived).size(), 1u);
    }
    if (c.hangs) {
        // Stopped before it became the real program; the next night's own spotterbatch runs
        // at once.
        kill(orphan, SIGSTOP);
        scheduler_test::WriteBytes(go, "");
    }

    // The next night, planned short, captures and sends its own session, then the cut one.
    night.Station().Env("ORVI_INPUT_SCRIPT_grab2255", std::nullopt);
    scheduler_test::DuskwatchRun next = night.RunNightWhile(
        [&](os::Process&) {
            if (c.endsBeforeNextNight || c.hangs) return;
            EXPECT_TRUE(test_support::WaitUntil(
                [&] { return Has(night.Station().LogsSoFar(), "the post-processing waits for them"); }, 600));
            scheduler_test::WriteBytes(go, "");
        },
        1, 6.0, night_test::kFreeBytes, 900.0);
    ASSERT_EQ(next.exitCode, scheduler::kExitNightDone) << next.log;
    EXPECT_FALSE(Running(orphan));
    const pid_t orphanPid = orphan;
    orphan = 0;
    ASSERT_EQ(night_test::ExpectZipsSentWhole(night).size(), 2u) << next.log;

    // The cut night's zip: the capture's detection file and no copy of it.
    const std::string submissionName = session.substr(0, 10) + "_000101" + session.substr(10);
    const std::string zip = night.Path("Transmitted/" + submissionName + "_01.zip");
    const std::string unzipped = night.Station().Temp().string() + "/unzipped";
    os::ProcessOptions quiet;
    ASSERT_EQ(os::RunAndWait("/usr/bin/unzip", {"-o", "-q", zip, "-d", unzipped}, quiet), 0) << zip;
    EXPECT_EQ(NightDetectionFiles(unzipped), std::vector<std::string>{nightName}) << next.log;
    const std::string sent = Read(unzipped + "/" + nightName);
    // Every track of the session, each once: those the capture's detectors wrote into their
    // subset files, and on camera 102's files those spotterbatch finds.
    const std::string submission = night.Path("SubmissionFiles/" + submissionName);
    std::string subsets;
    for (const std::string& name : NightStation::Names(submission + "/ArchivedFiles/" + session))
        if (Has(name, "_Subset.txt")) subsets += Read(submission + "/ArchivedFiles/" + session + "/" + name);
    const std::vector<grabbers::sky::SkyMeteorTruth> truth =
        grabbers::sky::ReadSkyTruthLog(night.Station().Temp().string() + "/SkyTruth.txt");
    int tracksOf102 = 0;
    for (const fs::path& file : scheduler_test::FFFiles(submission + "/CapturedFiles/" + session)) {
        const std::string name = file.filename().string();
        int tracks = test_support::CountOf(subsets, "\n" + name);
        if (name.rfind("FF_000102_", 0) == 0) {
            spotter::FFBlock block;
            std::string error;
            ASSERT_TRUE(spotter::ReadFFBlock(file.string(), block, &error)) << error;
            tracks = static_cast<int>(spotter::TracksInBlock(block, truth).size());
            tracksOf102 += tracks;
        }
        EXPECT_EQ(test_support::CountOf(sent, "\n" + name), tracks) << name;
    }
    EXPECT_GT(tracksOf102, 0);
    // What was taken on, logged (and mailed: the same line).
    if (c.hangs) {
        EXPECT_TRUE(InOrder(next.log, {"(spotterbatch) : the post-processing waits for them",
                                       "Left by an earlier scheduler, spotterbatch (process " + std::to_string(orphanPid),
                                       ") was ended",
                                       "Post-processing programs left by an earlier scheduler ran longer than 0.02 "
                                       "hours; ended: spotterbatch; the post-processing of ",
                                       " tracks of spotterbatch added to " + night.Path("ArchivedFiles/" + session)}))
            << next.log;
        EXPECT_EQ(test_support::CountOf(next.log, "the post-processing waits for them"), 1) << next.log;
    } else if (!c.endsBeforeNextNight) {
        EXPECT_TRUE(InOrder(next.log, {"the post-processing waits for them",
                                       "The post-processing programs left by an earlier scheduler have ended"}));
    }
    if (c.hangs) {
        // The detection again took the session on whole (checked above).
    } else if (std::string(c.child) == "spotterbatch") {
        EXPECT_TRUE(InOrder(next.log, {"Left by a post-processing cut short : ",
                                       " in " + session + "; " + std::to_string(tracksOf102) +
                                           " tracks of spotterbatch added to " + night.Path("ArchivedFiles/" + session),
                                       ", left by a post-processing cut short"}))
            << next.log;
    } else {
        EXPECT_TRUE(Has(next.log, "C.txt renamed to " + night.Path("ArchivedFiles/" + session + "/" + nightName) +
                                      " : platesky's copy, left by a post-processing cut short"))
            << next.log;
    }
    // The session's archive keeps that one detection file beside the subset files.
    EXPECT_EQ(NightDetectionFiles(submission + "/ArchivedFiles/" + session), std::vector<std::string>{nightName});

    if (c.hangs) {
        // The night after neither waits nor mails again, and nothing comes back of the cut night.
        scheduler_test::DuskwatchRun third =
            night.RunNightWhile([](os::Process&) {}, 2, 6.0, night_test::kFreeBytes, 900.0);
        ASSERT_EQ(third.exitCode, scheduler::kExitNightDone) << third.log;
        EXPECT_EQ(test_support::CountOf(third.log, "left by an earlier scheduler"), 0) << third.log;
        EXPECT_EQ(night_test::ExpectZipsSentWhole(night).size(), 3u) << third.log;
        EXPECT_FALSE(fs::exists(night.Path("ArchivedFiles/" + session)));
        auto leftMails = [&] {
            int count = 0;
            for (const std::string& subject : night.MailSubjects()) count += subject == "Orvi 101 Programs left running";
            return count;
        };
        EXPECT_TRUE(test_support::WaitUntil([&] { return leftMails() > 0; }, 60));
        EXPECT_EQ(leftMails(), 1);
    }
}

INSTANTIATE_TEST_SUITE_P(FaultNight, CutPostProcessingNight,
                         ::testing::Values(CutCase{"SpotterbatchEndsBeforeTheNextNight", "spotterbatch", true},
                                           CutCase{"SpotterbatchRunsWhenTheNextNightStarts", "spotterbatch", false},
                                           CutCase{"PlateskyEndsBeforeTheNextNight", "platesky", true},
                                           CutCase{"SpotterbatchHangsUntilTheNextNightEndsIt", "spotterbatch", false,
                                                   true}),
                         [](const ::testing::TestParamInfo<CutCase>& info) { return std::string(info.param.name); });

// The scheduler killed (kill -9) while it zips the night leaves libzip's unfinished zip in
// Submitted/; the next night zips that submission again and sends it, and the unfinished zip
// goes.
TEST(FaultNight, ASchedulerKilledWhileZippingLeavesNoUnfinishedZipOnceTheNextNightHasSentIt) {
    NightStation night("fault_cut_zip");
    // 64 MB of notes that do not compress: the zip takes a while.
    scheduler_test::WriteBytes(night.Path("camera_off.bat"),
                               "echo off >> power.txt\nfor session in ArchivedFiles/*/; do\n"
                               "  head -c 67108864 /dev/urandom > \"$session/User_Notables_big.txt\"\ndone\nexit 3\n");
    std::string unfinished;
    night.RunNightWhile(
        [&](os::Process& duskwatch) {
            ASSERT_TRUE(test_support::WaitUntil(
                [&] {
                    for (const std::string& name : NightStation::Names(night.Path("Submitted")))
                        if (Has(name, ".zip.")) unfinished = name;
                    return !unfinished.empty();
                },
                600));
            kill(duskwatch.Id(), SIGKILL);
        },
        0, 6.0, night_test::kFreeBytes, 600.0);
    ASSERT_FALSE(unfinished.empty());
    ASSERT_TRUE(fs::exists(night.Path("Submitted/" + unfinished))) << "the zip was finished before the kill";
    const std::vector<std::string> submissions = NightStation::Names(night.Path("SubmissionFiles"));
    ASSERT_EQ(submissions.size(), 1u);

    night.Station().PowerScripts();
    scheduler_test::DuskwatchRun next = night.RunNightWhile([](os::Process&) {}, 1, 6.0, night_test::kFreeBytes, 600.0);
    ASSERT_EQ(next.exitCode, scheduler::kExitNightDone) << next.log;
    EXPECT_TRUE(InOrder(next.log, {"Submission without a zip : " + submissions[0], "FTP upload succes"})) << next.log;
    // Both nights sent whole, nothing else left in Submitted/.
    const auto sent = night_test::ExpectZipsSentWhole(night);
    ASSERT_EQ(sent.size(), 2u) << next.log;
    EXPECT_TRUE(Has(sent[0].second + sent[1].second, "User_Notables_big.txt")) << next.log;
    EXPECT_FALSE(fs::exists(night.Path("Submitted/" + unfinished)));
}
