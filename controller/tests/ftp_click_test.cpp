#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <set>

#include "station_fixture.h"
#include "tests/servers/local_servers.h"
#include "tests/support/temp_folder.h"
#include "tests/support/wait.h"

namespace fs = std::filesystem;
using orvigui::testing::ReadFile;
using orvigui::testing::RunOrviGui;
using orvigui::testing::ZipEntryNames;
using orvigui::testing::Station;

namespace {

const char kSession[] = "2024_01_02_03_04_05";
const char kSubmission[] = "2024_01_02_000123_03_04_05";
const char kNotes[] = "User_Notables_000123_2024_01_02_03_04_05.txt";
const char kFtpPassword[] = "ftp-Gui-Pass-5150";
const char kMailPassword[] = "smtp-Gui-Pass-8086";

class FtpButton : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        certificates = std::make_unique<test_support::TempFolder>("ftp_button_certs");
        std::string error;
        ASSERT_TRUE(testservers::MakeTestCertificates(certificates->Folder(), ca, &error)) << error;
    }
    static void TearDownTestSuite() { certificates.reset(); }

    void SetUp() override {
        testservers::FtpServerOptions ftpOptions;
        ftpOptions.folder = servers.Folder() + "ftp";
        ftpOptions.password = kFtpPassword;
        std::string error;
        ASSERT_TRUE(ftp.Start(ftpOptions, &error)) << error;
        fs::create_directories(ftp.Home() + "a/b");
        testservers::SmtpServerOptions smtpOptions;
        smtpOptions.folder = servers.Folder() + "smtp";
        smtpOptions.password = kMailPassword;
        smtpOptions.certFile = ca.serverCert;
        smtpOptions.keyFile = ca.serverKey;
        ASSERT_TRUE(smtp.Start(smtpOptions, &error)) << error;

        // A captured session of camera 000123 and its submission folder.
        station.FF(kSession, "000123", "20240102_030405_000_0000000");
        const std::string ftpFolder = std::string("SubmissionFiles/") + kSubmission + "/FTP/";
        station.Write(ftpFolder + "FTPdetectinfo_0001230001230_2024_01_02_03_04_05.txt", std::string(5000, 'd'));
        station.Write(ftpFolder + "CAL_000123_20240101_220000_000.txt", "cal");
        station.Write(ftpFolder + kNotes, "Two bright meteors.\r\n");
        station.Write(ftpFolder + "extra/left_out.txt", "not zipped");
        station.Write("OrviGUI.ini",
                      "ftpsite=127.0.0.1:" + std::to_string(ftp.Port()) +
                          "\r\nftpuser=station\r\nftpdir=a\\b\r\n"
                          "smtpserver=localhost\r\nsmtpport=" + std::to_string(smtp.Port()) +
                          "\r\nsmtpuser=station@example.org\r\nsmtpfrom=station@example.org\r\nsmtpcafile=" +
                          ca.caFile +
                          "\r\nIdMessage1.Recipients.Address1=ops@example.org\r\n"
                          "IdMessage1.Recipients.Address4=net@example.org\r\n");
        station.Write("OrviGUI.secrets", std::string("ftppassword=") + kFtpPassword + "\nsmtppassword=" +
                                             kMailPassword + "\n");
        ::chmod((station.Folder() / "OrviGUI.secrets").c_str(), 0600);
    }

    void ExpectNoPasswordOutsideTheSecrets() {
        for (const auto& entry : fs::recursive_directory_iterator(station.Root())) {
            if (!entry.is_regular_file() || entry.path().filename() == "OrviGUI.secrets" ||
                entry.path().filename() == "orvigui.script")
                continue;
            const std::string text = ReadFile(entry.path());
            EXPECT_EQ(text.find(kFtpPassword), std::string::npos) << entry.path();
            EXPECT_EQ(text.find(kMailPassword), std::string::npos) << entry.path();
        }
    }

    // A reviewed night of camera 000123 in place of the made submission: its captured, archived
    // and confirmed folders, the review's notes among them, not packaged yet.
    void ReviewedNight() {
        fs::remove_all(station.Folder() / "SubmissionFiles");
        const std::string s = kSession;
        const std::string detections = "Meteor Count = 000001\r\nCAL_000123_20240101_220000_000.txt\r\n";
        station.Write("ArchivedFiles/" + s + "/FTPdetectinfo_000123_" + s + ".txt", detections);
        station.Write("ArchivedFiles/" + s + "/CameraTimeOffsets.txt", "offsets");
        station.Write("ConfirmedFiles/" + s + "/FTPdetectinfo_000123_" + s + ".txt", detections);
        station.Write("ConfirmedFiles/" + s + "/" + kNotes, "Two bright meteors.\r\n");
        station.Write("Cal/CAL_000123_20240101_220000_000.txt", "cal");
        station.Program("ffsheet");  // the recorder: no thumbnail sheets are looked at here
        // Read at a start-up that finds no captured session (once the night is packaged).
        station.Write("DonglesConfig.txt", "no devices\r\n");
    }
    // The start-up's log and the session's, which packaging moved into the submission.
    std::string Logs() const {
        const fs::path packaged = station.Folder() / "SubmissionFiles" / kSubmission / "Logs" /
                                  (std::string("OrviGUI_") + kSubmission + ".log");
        return station.Log() + (fs::exists(packaged) ? ReadFile(packaged) : std::string());
    }
    // The script's presses of ManualMode and Move To Submission, and a wait for the packaging's
    // last move (the button pumps the window while ffsheet runs: a press taken then is refused).
    std::string Packaging() const {
        return "press ManualMode\npress Move To Submission\nwaitfile " +
               (station.Folder() / "SubmissionFiles" / kSubmission / "ConfirmedFiles" / kSession).string() + "\n";
    }
    // The notes as the zip of that name in Transmitted/ holds them.
    std::optional<std::string> SentNotes(const std::string& zipName) const {
        return orvigui::testing::ZipEntryText((station.Folder() / "Transmitted" / zipName).string(), kNotes);
    }

    static std::unique_ptr<test_support::TempFolder> certificates;
    static testservers::TestCertificates ca;
    test_support::TempFolder servers{"ftp_button_servers"};
    testservers::LocalFtpServer ftp;
    testservers::LocalSmtpServer smtp;
    Station station{"ftp_button"};
};

std::unique_ptr<test_support::TempFolder> FtpButton::certificates;
testservers::TestCertificates FtpButton::ca;

TEST_F(FtpButton, UploadsVerifiesMovesAndMailsTheNotes) {
    ASSERT_EQ(RunOrviGui(station, "press ManualMode\npress FTP\nclose\n", station.Root() / "shots"), 0)
        << ReadFile(station.Root() / "stderr.txt");

    const std::string zipName = std::string(kSubmission) + "_01.zip";
    const fs::path sent = station.Folder() / "Transmitted" / zipName;
    ASSERT_TRUE(fs::exists(sent)) << station.Log();
    EXPECT_EQ(ReadFile(sent), ReadFile(ftp.Home() + "a/b/" + zipName));
    EXPECT_EQ(ZipEntryNames(sent.string()),
              (std::set<std::string>{"FTPdetectinfo_0001230001230_2024_01_02_03_04_05.txt",
                                     "CAL_000123_20240101_220000_000.txt",
                                     "User_Notables_000123_2024_01_02_03_04_05.txt"}));
    EXPECT_FALSE(fs::exists(station.Folder() / "Submitted" / "download.zip"));
    EXPECT_FALSE(fs::exists(station.Folder() / "Submitted" / zipName));

    ASSERT_TRUE(test_support::WaitUntil([&] { return smtp.Messages().size() == 1; }));
    const std::string mail = smtp.Messages()[0];
    EXPECT_NE(mail.find("\"subject\": \"Orvi Comments 000123 2024_01_02_03_04_05\""), std::string::npos) << mail;
    EXPECT_NE(mail.find("\"rcpt_tos\": [\"net@example.org\", \"ops@example.org\"]"), std::string::npos) << mail;
    EXPECT_NE(mail.find("Two bright meteors."), std::string::npos) << mail;

    const std::string log = station.Log();
    size_t at = 0;
    for (const std::string& line : {std::string("-------------------FTPClick--------------"),
                                    "Zip.fileName : " + station.Path() + "/Submitted/" + zipName,
                                    std::string("Str_Line : ftppassword=********"), "File on FTP : " + zipName,
                                    std::string("FTP upload succes"), std::string("Email sent")}) {
        const size_t found = log.find(line, at);
        ASSERT_NE(found, std::string::npos) << "missing or out of order: " << line << "\n" << log;
        at = found;
    }
    ExpectNoPasswordOutsideTheSecrets();
}

TEST_F(FtpButton, CorruptedCopyStaysForTheNextPressAndTheNotesStillGo) {
    ftp.SetCorrupting(true);
    // One error box for the new zip, one for its retry in the leftover round.
    ASSERT_EQ(RunOrviGui(station, "press ManualMode\npress FTP\nanswer OK\nanswer OK\nclose\n",
                         station.Root() / "shots"),
              0)
        << ReadFile(station.Root() / "stderr.txt");
    const std::string zipName = std::string(kSubmission) + "_01.zip";
    EXPECT_TRUE(fs::exists(station.Folder() / "Submitted" / zipName));
    EXPECT_FALSE(fs::exists(station.Folder() / "Transmitted" / zipName));
    const std::string log = station.Log();
    EXPECT_NE(log.find("Message box (Error) : MD5 check failed"), std::string::npos) << log;
    ASSERT_TRUE(test_support::WaitUntil([&] { return smtp.Messages().size() == 1; })) << log;

    // The next press makes the next serial and sends both once the server is sound again.
    ftp.SetCorrupting(false);
    ASSERT_EQ(RunOrviGui(station, "press ManualMode\npress FTP\nclose\n", station.Root() / "shots"), 0);
    EXPECT_TRUE(fs::exists(station.Folder() / "Transmitted" / zipName));
    EXPECT_TRUE(fs::exists(station.Folder() / "Transmitted" / (std::string(kSubmission) + "_02.zip")));
    EXPECT_TRUE(fs::is_empty(station.Folder() / "Submitted"));
    ExpectNoPasswordOutsideTheSecrets();
}

// An operator's afternoon: a reviewed night moved to submission, chosen again as a submitted
// session, a line added to its notes, then FTP: the line goes out in the zip and in the mail.
TEST_F(FtpButton, NotesTypedOnAPackagedSessionGoOutWithTheNextPress) {
    ReviewedNight();
    ASSERT_EQ(RunOrviGui(station,
                         Packaging() + "press Choose Submitted Session\nanswer " + std::string(kSubmission) +
                             "\npress User Notables\nanswer Seen again at noon.\npress FTP\nclose\n",
                         station.Root() / "shots"),
              0)
        << ReadFile(station.Root() / "stderr.txt") << Logs();
    const std::string zipName = std::string(kSubmission) + "_01.zip";
    ASSERT_TRUE(fs::exists(station.Folder() / "Transmitted" / zipName)) << Logs();
    EXPECT_EQ(ReadFile(station.Folder() / "Transmitted" / zipName), ReadFile(ftp.Home() + "a/b/" + zipName));
    EXPECT_EQ(SentNotes(zipName), std::string("Two bright meteors.\r\nSeen again at noon.\r\n")) << Logs();
    ASSERT_TRUE(test_support::WaitUntil([&] { return smtp.Messages().size() == 1; })) << Logs();
    EXPECT_NE(smtp.Messages()[0].find("Seen again at noon."), std::string::npos) << smtp.Messages()[0];
    // Nothing was made yet that could lack the line: the notes opened without a word.
    EXPECT_EQ(Logs().find("Message box (Information)"), std::string::npos) << Logs();
}

// The night's zip was made already (the server spoiled its copy, so it waits in Submitted/):
// opening the notes says that the zip does not carry what is typed now, which goes out in the
// new zip of the next FTP press, the earlier zip going as it was.
TEST_F(FtpButton, NotesOpenedAfterTheZipWasMadeSayItDoesNotCarryThem) {
    ReviewedNight();
    ftp.SetCorrupting(true);
    ASSERT_EQ(RunOrviGui(station, Packaging() + "press FTP\nanswer OK\nanswer OK\nclose\n", station.Root() / "shots"),
              0)
        << ReadFile(station.Root() / "stderr.txt") << Logs();
    const std::string first = std::string(kSubmission) + "_01.zip", second = std::string(kSubmission) + "_02.zip";
    ASSERT_TRUE(fs::exists(station.Folder() / "Submitted" / first)) << Logs();

    ftp.SetCorrupting(false);
    ASSERT_EQ(RunOrviGui(station,
                         "press ManualMode\npress Choose Submitted Session\nanswer " + std::string(kSubmission) +
                             "\npress User Notables\nanswer OK\nanswer Seen again at noon.\npress FTP\nclose\n",
                         station.Root() / "shots"),
              0)
        << ReadFile(station.Root() / "stderr.txt") << Logs();
    const std::string log = Logs();
    const size_t told = log.find("Message box (Information) : The zip of " + std::string(kSubmission) +
                                 " is made already (" + first + " waits in Submitted to be sent)");
    ASSERT_NE(told, std::string::npos) << log;
    EXPECT_NE(log.find("User_Notables : ", told), std::string::npos) << log;
    EXPECT_EQ(SentNotes(first), std::string("Two bright meteors.\r\n")) << log;
    EXPECT_EQ(SentNotes(second), std::string("Two bright meteors.\r\nSeen again at noon.\r\n")) << log;
}

// Notes that cannot be brought into the FTP folder (a folder holds their name there): the
// submission is neither zipped nor mailed with older notes; it stays for the next press.
TEST_F(FtpButton, NotesThatCannotBeCopiedKeepTheSubmissionBack) {
    ReviewedNight();
    ASSERT_EQ(RunOrviGui(station, Packaging() + "close\n", station.Root() / "shots"), 0)
        << ReadFile(station.Root() / "stderr.txt") << Logs();
    const fs::path copy = station.Folder() / "SubmissionFiles" / kSubmission / "FTP" / kNotes;
    ASSERT_TRUE(fs::remove(copy)) << Logs();
    station.Write((copy / "in_the_way").lexically_relative(station.Folder()).string(), "x");
    ASSERT_EQ(RunOrviGui(station,
                         "press ManualMode\npress Choose Submitted Session\nanswer " + std::string(kSubmission) +
                             "\npress FTP\nanswer OK\nclose\n",
                         station.Root() / "shots"),
              0)
        << ReadFile(station.Root() / "stderr.txt") << Logs();
    const std::string log = Logs();
    EXPECT_NE(log.find("Message box (Error) : Not sent : the notes of " + station.Path() + "/SubmissionFiles/" +
                       kSubmission + "/ConfirmedFiles/" + kSession + " could not be copied"),
              std::string::npos)
        << log;
    EXPECT_FALSE(fs::exists(station.Folder() / "Submitted" / (std::string(kSubmission) + "_01.zip"))) << log;
    EXPECT_TRUE(fs::is_empty(ftp.Home() + "a/b")) << log;
    EXPECT_EQ(log.find("Email sent"), std::string::npos) << log;
}

// While the server stalls in the middle of the upload, the window still takes the script's
// entries (it answers and is drawn): its picture and controls are saved during the transfer.
TEST_F(FtpButton, TheWindowAnswersWhileTheServerStalls) {
    ftp.SetStalling(true);
    const fs::path script = station.Root() / "stall.script";
    // The picture is due well after the zip has reached the stalled server (a second or so).
    std::ofstream(script) << "press ManualMode\npress FTP\nwait 10000\nsave during\n";
    os::ProcessOptions options;
    options.workingFolder = station.Path();
    options.stderrPath = (station.Root() / "stderr.txt").string();
    options.environment = {{"ORVI_INPUT_SCRIPT", script.string()},
                           {"ORVI_KIT_SAVE_DIR", (station.Root() / "shots").string()},
                           {"QT_QPA_PLATFORM", std::string("offscreen")}};
    os::Process gui;
    ASSERT_TRUE(gui.Start(std::string(ORVI_BIN_DIR) + "/OrviGUI", {}, options));
    const fs::path during = station.Root() / "shots" / "during.txt";
    const bool answered = test_support::WaitUntil([&] { return fs::exists(during); });
    // What the server holds and what the window showed when the picture was taken.
    const bool stalledThen = !ftp.CommandLog().empty() && fs::exists(ftp.Home() + "a/b/" + kSubmission + "_01.zip");
    ftp.SetStalling(false);
    const std::optional<int> code = gui.Wait(120000.0);
    if (!code) gui.Kill();
    ASSERT_TRUE(answered) << station.Log();
    EXPECT_TRUE(stalledThen) << station.Log();
    const std::optional<orvigui::testing::ControlDump> status =
        orvigui::testing::DumpOf(ReadFile(during), "ProgramStatus");
    ASSERT_TRUE(status);
    EXPECT_EQ(status->text, "Uploading to FTP");
    EXPECT_TRUE(fs::exists(station.Folder() / "Transmitted" / (std::string(kSubmission) + "_01.zip"))) << station.Log();
}

}  // namespace
