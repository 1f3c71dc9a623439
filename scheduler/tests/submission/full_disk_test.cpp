// The submission onto a full file system: a small tmpfs, mounted for each test in a mount
// namespace of the program's own, stands where the zip or the FTP folder is written. Where no
// namespace or mount can be made the tests are skipped (exit code 77).
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "scheduler/quiet_files.h"
#include "scheduler/shell_items.h"
#include "scheduler/tests/submission/submission_station.h"
#include "tests/servers/local_servers.h"
#include "tests/support/small_disk.h"

using common::detections::FTPMeteorRecord;

namespace submission_test {
namespace {

const char kPassword[] = "Full-Disk-5521";

// Bytes that do not compress, more than the whole small file system holds.
std::string Incompressible(size_t size) {
    std::string bytes(size, '\0');
    uint32_t state = 4711;
    for (char& c : bytes) c = static_cast<char>((state = state * 1103515245u + 12345u) >> 24);
    return bytes;
}

class SubmissionFullDisk : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(disk.Mounted()) << smallDisk;
        SubmissionStation::Write(s.station + "Cal/" + kCalFile, Incompressible(300000));
    }
    // The real local FTP server, and the station set to upload into its folder "a".
    void StartServer() {
        testservers::FtpServerOptions options;
        options.folder = serverRoot.Folder() + "server";
        options.password = kPassword;
        std::string error;
        ASSERT_TRUE(server.Start(options, &error)) << error;
        fs::create_directories(server.Home() + "a");
        s.Ini("ftpsite=127.0.0.1:" + std::to_string(server.Port()) + "\r\nftpuser=station\r\nftppassword=" +
              kPassword + "\r\nftpdir=a\r\nftpupload=true\r\n");
    }
    // The mail job the night left for the sender: its subject and body lines.
    std::vector<std::string> MailJob() const {
        return test_support::Lines(SubmissionStation::Read(s.station + "Mail.tmp"));
    }

    SubmissionStation s;
    test_support::TempFolder serverRoot{"full_disk_server"};
    testservers::LocalFtpServer server;
    // A file system of 64 KiB beside the station, fresh for each test.
    test_support::SmallDisk disk{s.root.Path() / "small_disk", 64 * 1024};
    const std::string smallDisk = disk.Path().string();
};

TEST_F(SubmissionFullDisk, AZipThatCannotBeWrittenIsRemovedNothingIsUploadedAndTheOperatorIsMailed) {
    fs::create_directory_symlink(smallDisk, s.station + "Submitted");
    // The upload is asked for; a server that is never reached.
    s.Ini("ftpsite=127.0.0.1:9\r\nftpuser=station\r\nftpdir=a\r\nftpupload=true\r\n");

    EXPECT_TRUE(s.duskwatch->MoveToSubmission());

    EXPECT_TRUE(SubmissionStation::Names(smallDisk).empty()) << "no partial zip is left";
    EXPECT_EQ(SubmissionStation::Read(s.submission + "/FTP/" + kCalFile), SubmissionStation::Read(s.station + "Cal/" + kCalFile));
    EXPECT_TRUE(fs::exists(s.submission + "/FTP/FTPdetectinfo_2024_12_10_22_00_00.txt"));
    EXPECT_TRUE(fs::exists(s.submission + "/CapturedFiles/" + kSession + "/FF_000101_20241210_220000_000_0000000.bin"));
    const std::string log = s.Log();
    EXPECT_TRUE(InOrder(log, {"Zip.fileName : ", "Zip failed : ", "Str_Line : ftpupload=true",
                              "Nothing uploaded: the zip could not be written; " + s.submission + " keeps everything",
                              "--------------- ArchiveZipClick -----------------", "-----------Email Button1Click"}));
    EXPECT_EQ(log.find("File on FTP"), std::string::npos);
    EXPECT_EQ(log.find("FTP Upload Error"), std::string::npos);
    const std::vector<std::string> mail = MailJob();
    ASSERT_GE(mail.size(), 5u);
    EXPECT_EQ(mail[3], "Orvi 101 Submission not sent");
    EXPECT_EQ(mail[4].rfind(std::string("Orvi 101 The zip of ") + kSubmission + " could not be made (", 0), 0u) << mail[4];
}

// The next night, with room again: the submission left without a zip is zipped and sent with
// the night's own, each checked against the server's copy.
TEST_F(SubmissionFullDisk, ALaterNightZipsTheSubmissionLeftWithoutAZipAndSendsIt) {
    ASSERT_NO_FATAL_FAILURE(StartServer());
    std::string error;
    fs::create_directory_symlink(smallDisk, s.station + "Submitted");
    ASSERT_TRUE(s.duskwatch->MoveToSubmission());
    EXPECT_TRUE(SubmissionStation::Names(server.Home() + "a").empty());

    // Room again, and the next night's session.
    fs::remove(s.station + "Submitted");
    const std::string next = "2024_12_11_22_00_00";
    const std::string captured = s.station + "CapturedFiles/" + next, archived = s.station + "ArchivedFiles/" + next;
    SubmissionStation::Write(captured + "/FF_000101_20241211_220000_000_0000000.bin", "FF of the next night");
    SubmissionStation::Write(captured + "/CameraTimeOffsets.txt", "000101 0.0\r\n");
    const std::string detections = archived + "/FTPdetectinfo_" + next + ".txt";
    fs::create_directories(archived);
    ASSERT_TRUE(station_maker::WriteDetectionFile(detections, archived + "/", s.station + "Cal/",
                                                  std::vector<const FTPMeteorRecord*>{}, &error))
        << error;
    scheduler::SchedulerState& state = s.duskwatch->State();
    scheduler::NightRun& night = state.BeginNightRun();
    night.capturedSession = captured;
    night.archivedSession = archived;
    night.sessionName = next;
    night.sessionCameras = {101};
    state.detectInfoFile = detections;
    state.calLines.clear();
    state.extraBinList.clear();
    EXPECT_FALSE(s.duskwatch->MoveToSubmission());

    const std::vector<std::string> sent = {std::string(kSubmission) + "_01.zip", "2024_12_11_000101_22_00_00_01.zip"};
    EXPECT_EQ(SubmissionStation::Names(s.station + "Transmitted"), sent);
    EXPECT_TRUE(SubmissionStation::Names(s.station + "Submitted").empty());
    for (const std::string& zip : sent) {
        EXPECT_EQ(SubmissionStation::Read(server.Home() + "a/" + zip), SubmissionStation::Read(s.station + "Transmitted/" + zip))
            << zip;
    }
    // The earlier night's zip holds its FTP folder whole.
    const std::map<std::string, std::string> entries = ZipEntries(s.station + "Transmitted/" + sent[0]);
    ASSERT_TRUE(entries.count(kCalFile));
    EXPECT_EQ(entries.at(kCalFile), SubmissionStation::Read(s.station + "Cal/" + kCalFile));
    EXPECT_TRUE(entries.count("FTPdetectinfo_2024_12_10_22_00_00.txt"));
}

// A full Transmitted: the zip goes up and comes back identical, only its move fails. The mail
// says it was sent and verified and not moved; the zip waits in Submitted for the next night.
TEST_F(SubmissionFullDisk, AZipSentAndVerifiedThatCannotMoveToTransmittedIsMailedAsSent) {
    ASSERT_NO_FATAL_FAILURE(StartServer());
    fs::create_directory_symlink(smallDisk, s.station + "Transmitted");
    ASSERT_TRUE(disk.FillToTheLastByte());

    EXPECT_TRUE(s.duskwatch->MoveToSubmission());

    const std::string zip = std::string(kSubmission) + "_01.zip";
    EXPECT_EQ(SubmissionStation::Names(s.station + "Submitted"), std::vector<std::string>{zip});
    EXPECT_EQ(SubmissionStation::Read(server.Home() + "a/" + zip),
              SubmissionStation::Read(s.station + "Submitted/" + zip));
    EXPECT_TRUE(InOrder(s.Log(), {"File on FTP : " + zip, "FTP upload succes",
                                  zip + " was sent and verified but not moved to Transmitted ("}));
    const std::vector<std::string> mail = MailJob();
    ASSERT_GE(mail.size(), 5u);
    EXPECT_EQ(mail[3], "Orvi 101 Submission sent, not moved to Transmitted");
    EXPECT_EQ(mail[4].rfind("Orvi 101 The zip " + zip + " was sent and verified but not moved to Transmitted (", 0), 0u)
        << mail[4];
    EXPECT_NE(mail[4].find("It waits in Submitted and goes again with the next night's upload."), std::string::npos)
        << mail[4];
}

// A file that cannot be copied into FTP/ whole stops the submission before anything moves: no
// partial file, no zip, the session stays under CapturedFiles for a later night, and the
// operator is mailed.
TEST_F(SubmissionFullDisk, AFileThatCannotBeCopiedIntoTheFtpFolderStopsTheSubmission) {
    fs::create_directories(s.submission);
    fs::create_directory_symlink(smallDisk, s.submission + "/FTP");
    s.Ini("ftpsite=127.0.0.1:9\r\nftpuser=station\r\nftpdir=a\r\nftpupload=true\r\n");

    EXPECT_TRUE(s.duskwatch->MoveToSubmission());

    EXPECT_FALSE(fs::exists(smallDisk + "/" + kCalFile)) << "no partial copy is left";
    EXPECT_FALSE(fs::exists(s.submission + "/FTP"));
    EXPECT_TRUE(fs::exists(s.captured + "/FF_000101_20241210_220000_000_0000000.bin"));
    EXPECT_TRUE(fs::exists(s.detectInfo));
    EXPECT_TRUE(SubmissionStation::Names(s.station + "Submitted").empty());
    const std::string log = s.Log();
    EXPECT_TRUE(InOrder(log, {"Copy failed : ", kCalFile, "Submission stopped, " + std::string(kSubmission) + " not sent : ",
                              "--------------- ArchiveZipClick -----------------", "-----------Email Button1Click"}));
    EXPECT_EQ(log.find("Zip.fileName : "), std::string::npos);
    EXPECT_EQ(log.find("File on FTP"), std::string::npos);
    const std::vector<std::string> mail = MailJob();
    ASSERT_GE(mail.size(), 5u);
    EXPECT_EQ(mail[3], "Orvi 101 Submission not sent");
    EXPECT_NE(mail[4].find(kCalFile), std::string::npos) << mail[4];
    EXPECT_NE(mail[4].find("The session stays in CapturedFiles"), std::string::npos) << mail[4];
}

// The packaging copies themselves: a copy that fails names the file and leaves nothing under
// its name.
TEST_F(SubmissionFullDisk, ACopyThatFailsNamesTheFileAndLeavesNoPartialFile) {
    const std::string source = s.station + "Cal/" + kCalFile;
    try {
        scheduler::ShellCopyItem(source, smallDisk + "/");
        ADD_FAILURE() << "the copy onto the full disk did not fail";
    } catch (const std::exception& e) {
        EXPECT_NE(std::string(e.what()).find(source), std::string::npos) << e.what();
    }
    EXPECT_TRUE(SubmissionStation::Names(smallDisk).empty());
    std::string failure;
    EXPECT_FALSE(scheduler::SchedulerCopyFiles(s.station + "Cal/CAL_*.txt", smallDisk, &failure));
    EXPECT_NE(failure.find(kCalFile), std::string::npos) << failure;
    // The small CAL file fitted; the large one left nothing.
    EXPECT_EQ(SubmissionStation::Names(smallDisk), std::vector<std::string>{"CAL_000102_20241209_021000_000.txt"});
}

}  // namespace
}  // namespace submission_test

int main(int argc, char** argv) { return test_support::RunTestsWithSmallDisks(argc, argv); }
