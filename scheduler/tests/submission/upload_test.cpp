/*
 * Runs MoveToSubmission with uploading on against a local FTP server that demands a password, and
 * checks where the submission zip ends up. It lands in Transmitted only when the server's copy,
 * downloaded again, has the same MD5; otherwise it stays in Submitted. SetUp starts the server,
 * creates the a/b folder that ftpdir a\b maps to, rewrites OrviGUI.ini with the server's port, and
 * replaces the CAL file with bytes that do not compress. The tests cover a corrupting or stopped
 * server, leftover zips of earlier nights, the switch turned off and an empty captured session.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>

#include "platform/net/md5.h"
#include "scheduler/tests/submission/submission_station.h"
#include "tests/servers/local_servers.h"
#include "tests/support/temp_folder.h"

namespace submission_test {
namespace {

const char kPassword[] = "Night-Owl-7731";
// The zip of tonight's submission; the two earlier ones follow the same pattern for older dates,
// as failed nights would leave them in Submitted.
const std::string kZip = std::string(kSubmission) + "_01.zip";
const char kEarlier[] = "2024_12_08_000101_22_00_00_01.zip";
const char kEarlier2[] = "2024_12_09_000101_22_00_00_01.zip";

class SubmissionUpload : public ::testing::Test {
protected:
    void SetUp() override {
        ::unsetenv("ORVI_FTP_PASSWORD");
        testservers::FtpServerOptions options;
        options.folder = server_root.Folder() + "server";
        options.password = kPassword;
        std::string error;
        // An ASSERT in SetUp ends the test before the body runs when the server does not start.
        ASSERT_TRUE(server.Start(options, &error)) << error;
        fs::create_directories(server.Home() + "a/b");
        // Comes after Start because the ini names the started server's port.
        Ini("ftpupload=true");
        // A CAL file that does not compress, so the transfers take more than one step.
        std::string bytes(200000, '\0');
        // A fixed seed gives the same pseudo-random bytes on every run; each byte is the top eight
        // bits of the running state.
        uint32_t state = 12345;
        for (char& c : bytes) c = static_cast<char>((state = state * 1103515245u + 12345u) >> 24);
        SubmissionStation::Write(s.station + "Cal/" + kCalFile, bytes);
        // A night's archive runs after every upload.
        fs::create_directories(s.root.Folder() + "archive");
    }

    // OrviGUI.ini as stations keep it, the password line included, and the archive keys.
    void Ini(const std::string& uploadLine, const std::string& eol = "\r\n") {
        s.Ini("ftpsite=127.0.0.1:" + std::to_string(server.Port()) + eol + "ftpuser=station" + eol +
              "ftppassword=" + kPassword + eol + "ftpdir=a\\b" + eol + uploadLine + eol +
              "MaxDaysToKeep=3" + eol + "ArchivePath_base=" + s.root.Folder() + "archive" + eol);
    }
    // Places a zip in Submitted, as an earlier night that was not sent would have left it.
    void Leftover(const std::string& name, const std::string& bytes) {
        fs::create_directories(s.station + "Submitted");
        SubmissionStation::Write(s.station + "Submitted/" + name, bytes);
    }
    bool Sent(const std::string& name) const { return fs::exists(s.station + "Transmitted/" + name); }
    bool Waiting(const std::string& name) const { return fs::exists(s.station + "Submitted/" + name); }

    // No file of the station holds the password, but the settings file that keeps it.
    void ExpectNoPasswordInStationFiles() const {
        for (const auto& e : fs::recursive_directory_iterator(s.station)) {
            if (!e.is_regular_file() || e.path().filename() == "OrviGUI.ini") continue;
            EXPECT_EQ(SubmissionStation::Read(e.path()).find(kPassword), std::string::npos) << e.path();
        }
    }

    SubmissionStation s;
    test_support::TempFolder server_root{"submission_upload"};
    // server is declared last, so it is destroyed before server_root removes its folder.
    testservers::LocalFtpServer server;
};

TEST_F(SubmissionUpload, VerifiedZipMovesToTransmittedWithProgressShown) {
    s.duskwatch->MoveToSubmission();

    ASSERT_TRUE(Sent(kZip));
    EXPECT_FALSE(Waiting(kZip));
    EXPECT_FALSE(Waiting("download.zip"));
    // The server's stored copy must match the transmitted zip byte for byte.
    EXPECT_EQ(SubmissionStation::Read(server.Home() + "a/b/" + kZip), SubmissionStation::Read(s.station + "Transmitted/" + kZip));
    const std::string digest = net::MD5(s.station + "Transmitted/" + kZip);
    const std::string log = s.Log();
    // The log must show the ini lines with the password masked, the same digest for the original
    // and the downloaded copy, and then the archive step.
    EXPECT_TRUE(InOrder(log, {"Zip.fileName : " + s.station + "Submitted/" + kZip, "Str_Line : ftpupload=true",
                              "Str_Line : ftpsite=127.0.0.1:", "Str_Line : ftpuser=station",
                              "Str_Line : ftppassword=********", "Str_Line : ftpdir=a\\b", "File on FTP : " + kZip,
                              "MD5_ori : " + digest, "MD5_Down : " + digest, "FTP upload succes",
                              "--------------- ArchiveZipClick -----------------"}));
    EXPECT_EQ(log.find("FTP Upload Error:"), std::string::npos);
    EXPECT_EQ(log.find("Result Move Files"), std::string::npos) << "the scheduler's quiet move";
    // The upload label and bar: shown, driven, hidden again; the window only repainted.
    EXPECT_TRUE(InOrder(Join(s.view.events),
                        {"Label3 shown", "ProgressBar1 shown", "Test=Uploading to FTP", "Label3=Upload Started..",
                         "Label3=Uploading - ", "Label3=Upload is 100% complete.", "Label3=Check Downloading - ",
                         "Label3=Control Download is 100% complete.", "Label3 hidden", "ProgressBar1 hidden"}));
    EXPECT_GT(s.view.repaints, 0);
    ExpectNoPasswordInStationFiles();
}

TEST_F(SubmissionUpload, CorruptedCopyLeavesTheZipForTheNextNight) {
    // The server alters what it returns, so the check download differs: MD5_Down is still logged,
    // but no success is, and the check copy is removed while the zip waits.
    server.SetCorrupting(true);
    s.duskwatch->MoveToSubmission();
    EXPECT_TRUE(Waiting(kZip));
    EXPECT_FALSE(Sent(kZip));
    EXPECT_FALSE(Waiting("download.zip"));
    EXPECT_EQ(s.Log().find("FTP upload succes"), std::string::npos);
    EXPECT_NE(s.Log().find("MD5_Down : "), std::string::npos);
}

TEST_F(SubmissionUpload, ServerDownIsLoggedTheZipStaysAndTheArchiveRuns) {
    // With no server the error is logged, yet the archive step still runs and the upload label is
    // hidden again.
    server.Stop();
    s.duskwatch->MoveToSubmission();
    EXPECT_TRUE(Waiting(kZip));
    EXPECT_TRUE(InOrder(s.Log(), {"FTP Upload Error:", "--------------- ArchiveZipClick -----------------",
                                  "ArchiveFolder : "}));
    EXPECT_TRUE(s.view.Saw("Label3 hidden"));
    ExpectNoPasswordInStationFiles();
}

TEST_F(SubmissionUpload, EarlierZipsAreRetriedAndAFailingOneDoesNotStopTheOthers) {
    Leftover(kEarlier, "zip of an earlier night" + std::string(5000, 'e'));
    Leftover(kEarlier2, "zip of the night before" + std::string(5000, 'f'));
    Leftover("download.zip", "a stale check copy");
    Leftover("notes.txt", "no zip");
    // The server cannot store the first leftover: a folder of its name is in the way.
    fs::create_directories(server.Home() + "a/b/" + kEarlier);

    s.duskwatch->MoveToSubmission();

    EXPECT_TRUE(Sent(kZip));
    EXPECT_TRUE(Waiting(kEarlier));
    EXPECT_TRUE(Sent(kEarlier2));
    // A stale check copy is no leftover: never sent, never "verified" against itself.
    EXPECT_TRUE(Waiting("notes.txt"));
    EXPECT_FALSE(Sent("download.zip"));
    EXPECT_EQ(server.CommandLog().find("STOR download.zip"), std::string::npos);
    EXPECT_EQ(s.Log().find("LeftOver Submission : download.zip"), std::string::npos);
    // Tonight's zip goes first, then each leftover; the failure on the first leftover is logged
    // and the second is still sent.
    EXPECT_TRUE(InOrder(s.Log(), {"FTP upload succes", "LeftOver Submission : " + std::string(kEarlier),
                                  "FTP Upload Error:", "LeftOver Submission : " + std::string(kEarlier2),
                                  "FTP upload succes", "--------------- ArchiveZipClick -----------------"}));
}

TEST_F(SubmissionUpload, UploadSwitchedOffKeepsTheZip) {
    // Both line endings are tried. The later ftpupload=false overrides the earlier true, and this
    // ini has no password line.
    for (const std::string eol : {"\r\n", "\n"}) {
        SCOPED_TRACE(eol == "\n" ? "LF" : "CR LF");
        // A new station on each pass, so the first pass's zip cannot affect the second.
        SubmissionStation fresh;
        fresh.Ini("ftpsite=127.0.0.1:" + std::to_string(server.Port()) + eol + "ftpuser=station" + eol +
                  "ftpdir=a\\b" + eol + "ftpupload=true" + eol + "ftpupload=false" + eol);
        fresh.duskwatch->MoveToSubmission();
        EXPECT_TRUE(fs::exists(fresh.station + "Submitted/" + kZip));
        EXPECT_NE(fresh.Log().find("Str_Line : ftpupload=false"), std::string::npos);
        EXPECT_EQ(fresh.Log().find("File on FTP"), std::string::npos);
    }
    // No USER command at all means no login was tried in either pass.
    EXPECT_EQ(server.CommandLog().find("STOR"), std::string::npos);
    EXPECT_EQ(server.CommandLog().find("USER"), std::string::npos);
}

TEST_F(SubmissionUpload, AnEmptyCapturedSessionIsNotUploaded) {
    // Only the captured folder is emptied; the zip is still made and kept in Submitted, but
    // nothing is stored on the server.
    for (const auto& e : fs::directory_iterator(s.captured)) fs::remove(e.path());
    s.duskwatch->MoveToSubmission();
    EXPECT_TRUE(Waiting(kZip));
    EXPECT_EQ(server.CommandLog().find("STOR"), std::string::npos);
}

}  // namespace
}  // namespace submission_test
