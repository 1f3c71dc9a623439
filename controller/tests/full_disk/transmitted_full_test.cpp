// The FTP press with Transmitted/ on a small tmpfs filled to its last byte (mounted in the test
// program's own mount namespace; skipped, exit code 77, where none can be mounted), the real
// local FTP server behind it: the zip goes up and comes back identical, only its move fails.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "controller/tests/pipeline_fixture.h"
#include "lib/station/ftp_upload.h"
#include "tests/servers/local_servers.h"
#include "tests/support/small_disk.h"

namespace fs = std::filesystem;

namespace orvigui::testing {
namespace {

const char kSession[] = "2024_01_02_03_04_05";
const char kSubmission[] = "2024_01_02_000123_03_04_05";
const char kPassword[] = "Full-Transmitted-4711";

class TransmittedFull : public PipelineTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(disk_.Mounted());
        testservers::FtpServerOptions options;
        options.folder = servers_.Folder() + "ftp";
        options.password = kPassword;
        std::string error;
        ASSERT_TRUE(ftp_.Start(options, &error)) << error;
        fs::create_directories(ftp_.Home() + "a");
        station_.FF(kSession, "000123", "20240102_030405_000_0000000");
        station_.Write(std::string("SubmissionFiles/") + kSubmission + "/FTP/FTPdetectinfo_000123_" + kSession + ".txt",
                       "Meteor Count = 000001\r\n" + std::string(5000, 'd'));
        station_.Write("OrviGUI.ini",
                       "ftpsite=127.0.0.1:" + std::to_string(ftp_.Port()) + "\r\nftpuser=station\r\nftpdir=a\r\n");
        Set("ORVI_FTP_PASSWORD", kPassword);
    }

    test_support::TempFolder servers_{"transmitted_full_servers"};
    testservers::LocalFtpServer ftp_;
    test_support::SmallDisk disk_{station_.Folder() / "Transmitted", 64 * 1024};
};

// Said as sent and verified, not as "not sent": the server holds it whole. It waits in
// Submitted/, and the next press (with room again) sends it again, checks it and moves it,
// beside the next serial.
TEST_F(TransmittedFull, AZipSentAndVerifiedThatCannotMoveIsSaidToBeSent) {
    ASSERT_TRUE(disk_.FillToTheLastByte());
    const std::string station = station_.Path() + "/";
    const std::string first = std::string(kSubmission) + "_01.zip";

    ASSERT_EQ(Press([](OrviGui& gui) { gui.FTPClick(); }), 0);

    EXPECT_TRUE(fs::exists(station + "Submitted/" + first));
    EXPECT_FALSE(fs::exists(station + "Transmitted/" + first));
    EXPECT_EQ(ReadFile(ftp_.Home() + "a/" + first), ReadFile(station + "Submitted/" + first));
    const std::string status = gui_->Form().Text("ProgramStatus");
    EXPECT_EQ(status.rfind(first + " was sent and verified but not moved to Transmitted (", 0), 0u) << status;
    EXPECT_NE(status.find("); 1 zip waits in Submitted for the next press"), std::string::npos) << status;
    EXPECT_EQ(status.find("Not sent"), std::string::npos) << status;
    ExpectInOrder({"File on FTP : " + first, "FTP upload succes", "MoveFiles failed : ",
                   first + " was sent and verified but not moved to Transmitted ("});

    // Room again.
    for (const auto& entry : fs::directory_iterator(disk_.Path())) fs::remove_all(entry.path());
    ASSERT_EQ(Press([](OrviGui& gui) { gui.FTPClick(); }), 0);
    const std::string second = std::string(kSubmission) + "_02.zip";
    EXPECT_TRUE(fs::exists(station + "Transmitted/" + first));
    EXPECT_TRUE(fs::exists(station + "Transmitted/" + second));
    EXPECT_TRUE(station::LeftoverZips(station + "Submitted/").empty());
    EXPECT_EQ(gui_->Form().Text("ProgramStatus"),
              "Sent and verified : " + second + "; 1 earlier zip sent and verified");
}

}  // namespace
}  // namespace orvigui::testing
