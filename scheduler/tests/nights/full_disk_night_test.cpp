// A night on a full disk: the station folder lies on a small file system of its own (a tmpfs
// in a mount namespace of this test program; skipped with exit code 77 where none can be
// mounted), which fills up once the capture has ended (the capture's own full disk is the
// capture programs' tests' to check). The night cannot be sent: nothing half
// copied reaches the FTP server and the operator is mailed. The next night, with room again,
// sends its own session and the one left behind.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "scheduler/exit_codes.h"
#include "scheduler/tests/nights/night_station.h"
#include "scheduler/tests/small_disk.h"
#include "tests/support/files.h"
#include "tests/support/wait.h"

namespace fs = std::filesystem;
using night_test::NightStation;
using night_test::Read;

namespace {

// The station's files moved onto a tmpfs of the size mounted over the station folder.
bool StationOnSmallDisk(const fs::path& station, const std::string& size) {
    const fs::path made = station.string() + ".made";
    std::error_code ec;
    fs::rename(station, made, ec);
    if (ec || !scheduler_test::MountSmallDisk(station.string(), size)) return false;
    fs::copy(made, station, fs::copy_options::recursive | fs::copy_options::copy_symlinks, ec);
    if (ec) return false;
    fs::remove_all(made, ec);
    return true;
}

int MailsWithSubject(const NightStation& night, const std::string& subject) {
    int count = 0;
    for (const std::string& s : night.MailSubjects()) count += s == subject ? 1 : 0;
    return count;
}

}  // namespace

TEST(FullDiskNight, TheNightIsNotSentTheOperatorIsMailedAndTheNextNightSendsBoth) {
    // The extra FF files of the night go with the submission: more than the full disk holds.
    night_test::NightOptions options;
    options.extraIni = "IncludeExtraBinFiles=true\r\n";
    NightStation night("full_disk_night", options);
    const fs::path station = night.Station().Temp() / "ORVI";
    ASSERT_TRUE(StationOnSmallDisk(station, "128m"));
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
    ASSERT_LT(scheduler_test::FreeBytes(night.Path("")), 300 * 1024) << "the disk did not fill up";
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

int main(int argc, char** argv) {
    if (!scheduler_test::EnterPrivateMounts()) {
        std::printf("skipped: no mount namespace can be made here\n");
        return 77;
    }
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
