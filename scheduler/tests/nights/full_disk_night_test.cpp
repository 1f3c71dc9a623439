// Nights on a full disk: the station folder lies on a small file system of its own (a tmpfs
// in a mount namespace of this test program; skipped with exit code 77 where none can be
// mounted), which fills up once the capture has ended, or during the capture. The night cannot
// be sent: nothing half copied, and no empty detection file, reaches the FTP server, and the
// operator is mailed (when the mail itself cannot be written, the next night). The next night,
// with room again, sends its own session and the one left behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "common/detections/meteor_count_line.h"
#include "common/text/format.h"
#include "lib/station/zip_serial.h"
#include "scheduler/exit_codes.h"
#include "scheduler/kept_mails.h"
#include "scheduler/tests/nights/night_station.h"
#include "tests/support/files.h"
#include "tests/support/small_disk.h"
#include "tests/support/wait.h"

namespace fs = std::filesystem;
using night_test::NightStation;
using night_test::Read;

namespace {

// The station's files moved onto a small disk of `bytes` mounted over the station folder; null
// when that fails.
std::unique_ptr<test_support::SmallDisk> StationOnSmallDisk(const fs::path& station, int64_t bytes) {
    const fs::path made = station.string() + ".made";
    std::error_code ec;
    fs::rename(station, made, ec);
    if (ec) return nullptr;
    auto disk = std::make_unique<test_support::SmallDisk>(station, bytes);
    if (!disk->Mounted()) return nullptr;
    fs::copy(made, station, fs::copy_options::recursive | fs::copy_options::copy_symlinks, ec);
    if (ec) return nullptr;
    fs::remove_all(made, ec);
    return disk;
}

int MailsWithSubject(const NightStation& night, const std::string& subject) {
    int count = 0;
    for (const std::string& s : night.MailSubjects()) count += s == subject ? 1 : 0;
    return count;
}

// The tracks of a detection file's text: one FF name line each.
int TracksIn(const std::string& text) { return test_support::CountOf(text, "\nFF_"); }

bool StartsWith(const std::string& text, const std::string& start) { return text.rfind(start, 0) == 0; }

}  // namespace

TEST(FullDiskNight, TheNightIsNotSentTheOperatorIsMailedAndTheNextNightSendsBoth) {
    // The extra FF files of the night go with the submission: more than the full disk holds.
    night_test::NightOptions options;
    options.extraIni = "IncludeExtraBinFiles=true\r\n";
    NightStation night("full_disk_night", options);
    const fs::path station = night.Station().Temp() / "ORVI";
    const std::unique_ptr<test_support::SmallDisk> disk = StationOnSmallDisk(station, 128LL * 1024 * 1024);
    ASSERT_TRUE(disk) << "the station could not be moved onto a small disk";
    const std::string filler = (night.Station().Temp() / "ORVI" / "filler.bin").string();
    // Room for about 40 FF files: a short night.
    const long long freeBytes = 200000000LL + 40LL * (640 * 480 * 4 + 20);
    // Once the capture has ended (when the cameras are powered off, before the post-processing)
    // the disk fills up but for a quarter of a megabyte: room for the logs and the mail job,
    // none for an FF file.
    const std::string powerOff = Read(night.Path("camera_off.bat"));
    scheduler_test::WriteBytes(night.Path("camera_off.bat"),
                               "free=$(df --output=avail -B1 . | tail -n 1)\n"
                               "head -c $((free - 262144)) /dev/zero > filler.bin\n" + powerOff);

    scheduler_test::DuskwatchRun first = night.RunNightWhile([](os::Process&) {}, 0, 6.0, freeBytes, 400.0);
    ASSERT_EQ(first.exitCode, scheduler::kExitNightDone) << first.log;
    ASSERT_LT(disk->FreeBytes(), 300 * 1024) << "the disk did not fill up";
    EXPECT_TRUE(test_support::InOrder(first.log, {"Capturing terminated : ", "Copy failed : ", "Submission stopped, ",
                                                  "-----------Email Button1Click"}))
        << first.log;
    // Nothing reached the FTP server; the operator was told.
    EXPECT_TRUE(NightStation::Names(night.Ftp().Home() + "upload").empty());
    EXPECT_TRUE(NightStation::Names(night.Path("Transmitted")).empty());
    ASSERT_TRUE(test_support::WaitUntil([&] { return MailsWithSubject(night, "Orvi 101 Submission not sent") == 1; }, 60))
        << first.log;
    // Nothing half copied waits to be zipped; the session waits in CapturedFiles, whole.
    for (const std::string& submission : NightStation::Names(night.Path("SubmissionFiles"))) {
        EXPECT_FALSE(fs::exists(night.Path("SubmissionFiles/" + submission + "/FTP"))) << submission;
    }
    const std::vector<std::string> left = NightStation::Names(night.Path("CapturedFiles"));
    ASSERT_EQ(left.size(), 1u) << first.log;
    const size_t ffFiles = scheduler_test::FFFiles(night.Path("CapturedFiles/" + left[0])).size();
    EXPECT_GT(ffFiles, 0u);

    // The next night, with room again.
    fs::remove(filler);
    scheduler_test::WriteBytes(night.Path("camera_off.bat"), powerOff);
    scheduler_test::DuskwatchRun next = night.RunNightWhile([](os::Process&) {}, 1, 6.0, freeBytes, 400.0);
    ASSERT_EQ(next.exitCode, scheduler::kExitNightDone) << next.log;
    const auto sent = night_test::ExpectZipsSentWhole(night);
    ASSERT_EQ(sent.size(), 2u) << next.log;
    for (const auto& [zip, unzip] : sent) EXPECT_NE(unzip.find("FF_"), std::string::npos) << unzip;  // the extra FF files went
    // The first night's session went whole into its submission.
    EXPECT_TRUE(NightStation::Names(night.Path("CapturedFiles")).empty()) << next.log;
    bool whole = false;
    for (const std::string& submission : NightStation::Names(night.Path("SubmissionFiles"))) {
        const std::string session = night.Path("SubmissionFiles/" + submission + "/CapturedFiles/" + left[0]);
        if (fs::exists(session)) whole = scheduler_test::FFFiles(session).size() == ffFiles;
    }
    EXPECT_TRUE(whole) << next.log;
    EXPECT_EQ(MailsWithSubject(night, "Orvi 101 Submission not sent"), 1);
}

// The disk fills to its last byte during the capture and stays full. The capture ends on it
// with the FF files it finished, but cannot write its merged file; nothing of the night can be
// written after it (platerefit's update log stays empty, the batch detector fails, every mail
// job fails). The night is not sent, and no empty file passes for its detection file; its mails
// are kept. The next night, with room again, sends them, each saying which night it is about,
// and sends the night: its detection file holds the tracks of the capture's subset files.
TEST(FullDiskNight, FilledDuringTheCaptureTheNextNightSendsItsTracksAndItsMails) {
    NightStation night("full_disk_capture");
    const fs::path orvi = night.Station().Temp() / "ORVI";
    const std::unique_ptr<test_support::SmallDisk> disk = StationOnSmallDisk(orvi, 128LL * 1024 * 1024);
    ASSERT_TRUE(disk) << "the station could not be moved onto a small disk";
    const std::string captured = night.Path("CapturedFiles");
    // The capture plans about 40 seconds, more than the small disk holds.
    const long long freeBytes = night_test::kFreeBytes;
    // What the capture's end gives back (its partial FF file) is taken again before the
    // post-processing.
    const std::string powerOff = Read(night.Path("camera_off.bat"));
    scheduler_test::WriteBytes(night.Path("camera_off.bat"), "cat /dev/zero >> filler.bin 2>/dev/null\n" + powerOff);

    scheduler_test::DuskwatchRun first = night.RunNightWhile(
        [&](os::Process& duskwatch) {
            ASSERT_TRUE(test_support::WaitUntil([&] { return scheduler_test::FFFiles(captured).size() >= 4; }, 300))
                << scheduler_test::FFFiles(captured).size() << " FF files, " << disk->FreeBytes() << " bytes free\n"
                << night.Station().LogsSoFar();
            // Full to the last byte, and kept full while the capture ends.
            ASSERT_TRUE(disk->FillToTheLastByte());
            EXPECT_TRUE(test_support::WaitUntil(
                [&] {
                    disk->FillToTheLastByte();
                    return scheduler_test::ChildNamed(duskwatch.Id(), "grab2255") == 0;
                },
                300));
        },
        0, 6.0, freeBytes, 400.0);
    ASSERT_EQ(first.exitCode, scheduler::kExitNightDone) << first.log;
    EXPECT_LT(disk->FreeBytes(), 64 * 1024);
    // Nothing was sent; the session waits in CapturedFiles, its tracks in its subset files.
    EXPECT_TRUE(NightStation::Names(night.Ftp().Home() + "upload").empty());
    const std::vector<std::string> left = NightStation::Names(captured);
    ASSERT_EQ(left.size(), 1u) << first.log;
    const std::string session = left[0];
    const std::string archived = night.Path("ArchivedFiles/" + session + "/");
    int subsetTracks = 0;
    std::vector<std::string> nightFiles;  // no empty file of a failed batch run among them
    for (const std::string& name : NightStation::Names(archived)) {
        if (!StartsWith(name, "FTPdetectinfo_")) continue;
        if (name.find("_Subset") != std::string::npos) {
            subsetTracks += TracksIn(Read(archived + name));
        } else {
            nightFiles.push_back(name);
        }
    }
    EXPECT_GT(subsetTracks, 0);
    // Neither the capture's merged file nor what the failed batch detection wrote is there.
    EXPECT_EQ(nightFiles, std::vector<std::string>{});
    // The night's mails wait for the next night.
    const std::vector<scheduler::MailJob> kept =
        scheduler::ReadKeptMails(scheduler::KeptMailsFile(orvi.string() + "/", 0));
    std::vector<std::string> keptSubjects;
    for (const scheduler::MailJob& mail : kept) keptSubjects.push_back(mail.subject);
    for (const std::string& subject : {std::string("Orvi 101 Capture Failed"),
                                       "Orvi FailedCalibration 000101 " + session, std::string("Orvi 101 Submission not sent")}) {
        EXPECT_NE(std::find(keptSubjects.begin(), keptSubjects.end(), subject), keptSubjects.end())
            << subject << "\n" << first.log;
    }
    EXPECT_TRUE(night.MailSubjects().empty());

    // The next night, with room again: a short one, so that its FF files, their archived
    // copies, both submissions and their zips fit the small disk however many blocks a busy
    // machine captures.
    fs::remove(orvi / "filler.bin");
    scheduler_test::WriteBytes(night.Path("camera_off.bat"), powerOff);
    const long long shortNight = 200000000LL + 40LL * (640 * 480 * 4 + 20);
    scheduler_test::DuskwatchRun next = night.RunNightWhile([](os::Process&) {}, 1, 6.0, shortNight, 400.0);
    ASSERT_EQ(next.exitCode, scheduler::kExitNightDone) << next.log;
    EXPECT_TRUE(night_test::InOrder(next.log, {"No detection file of the capture in ", " subset files into ",
                                               " tracks merged into "}));
    // Every kept mail arrived, saying which night it is about.
    ASSERT_TRUE(test_support::WaitUntil([&] {
        for (const scheduler::MailJob& mail : kept)
            if (MailsWithSubject(night, mail.subject) == 0) return false;
        return true;
    }, 120)) << next.log;
    int aboutTheNight = 0;
    for (const std::string& raw : night.Smtp().RawMessages())
        aboutTheNight += raw.find("\nThis mail of the night of 2027-06-20") != std::string::npos ? 1 : 0;
    EXPECT_EQ(aboutTheNight, static_cast<int>(kept.size()));
    // Both nights went whole; the first one's detection file holds its subset files' tracks.
    const auto sent = night_test::ExpectZipsSentWhole(night);
    ASSERT_EQ(sent.size(), 2u) << next.log;
    const std::string zipStart = station::SubmissionName(session, "000101") + "_";
    std::string zip;
    for (const auto& [name, listing] : sent)
        if (StartsWith(name, zipStart)) zip = name;
    ASSERT_FALSE(zip.empty()) << zipStart;
    const std::string unzipped = night.Station().Temp().string() + "/unzipped";
    os::ProcessOptions quiet;
    ASSERT_EQ(os::RunAndWait("/usr/bin/unzip", {"-o", "-q", night.Path("Transmitted/" + zip), "-d", unzipped}, quiet), 0);
    int files = 0;
    for (const std::string& name : NightStation::Names(unzipped)) {
        if (!StartsWith(name, "FTPdetectinfo_")) continue;
        ++files;
        const std::string text = Read(unzipped + "/" + name);
        EXPECT_TRUE(StartsWith(text, common::text::Format("Meteor Count = %06d", subsetTracks))) << name << "\n" << text;
        EXPECT_EQ(TracksIn(text), subsetTracks) << name;
    }
    EXPECT_EQ(files, 1) << next.log;
}

int main(int argc, char** argv) { return test_support::RunTestsWithSmallDisks(argc, argv); }
