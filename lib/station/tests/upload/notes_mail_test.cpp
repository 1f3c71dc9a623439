/*
 * Tests the notes mail end to end against a local SMTP server, from a notes file in a submission's
 * FTP folder to the message the server records. The fixture lays out a station folder with a CRLF
 * notes file, a private secrets file holding the SMTP password and an ini naming server, sender
 * and recipients. PrepareAndSend runs the same two calls the upload handler makes:
 * PrepareNotesMail builds the job from the notes, and SendMailJob delivers it with the ini lookup.
 * The tests check recipient order, subject and body, TLS refusal before AUTH, cases that send
 * nothing, header injection through line breaks, and that the password is never written under the
 * station.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

#include "lib/station/log.h"
#include "lib/station/notes_mail.h"
#include "tests/servers/local_servers.h"
#include "tests/support/temp_folder.h"
#include "tests/support/files.h"
#include "tests/support/wait.h"

namespace fs = std::filesystem;
using test_support::ReadAll;
using test_support::WriteAll;

namespace {

// The password the test server requires and the secrets file supplies; the last test searches
// every station file and raw message for it.
const char kMailPassword[] = "smtp-Pass-2718";
// Session folder name in date and time form; it appears in the notes file name and in the expected
// subject.
const char kSession[] = "2024_01_02_03_04_05";

class NotesMailTest : public ::testing::Test {
protected:
    // Both certificate sets are made once per suite because generating them is slow. A send
    // verified against the "other" set's CA fails, because the server presents the "good" set's
    // certificate.
    static void SetUpTestSuite() {
        certificates = std::make_unique<test_support::TempFolder>("notes_mail_certs");
        std::string error;
        ASSERT_TRUE(testservers::MakeTestCertificates(certificates->Folder() + "good", trusted, &error)) << error;
        ASSERT_TRUE(testservers::MakeTestCertificates(certificates->Folder() + "other", untrusted, &error)) << error;
    }
    static void TearDownTestSuite() { certificates.reset(); }

    // gtest calls this before each test, and one test calls it again per case to restore the notes
    // and secrets files. The password is taken from the environment before any file, so the
    // variable is cleared to make the secrets file the source.
    void SetUp() override {
        ::unsetenv("ORVI_SMTP_PASSWORD");
        station = root.Folder() + "ORVI/";
        // The FTP folder sits under a submission named date, camera, time, and the notes file
        // inside it is named with the camera and session.
        ftp = station + "SubmissionFiles/2024_01_02_000123_03_04_05/FTP/";
        fs::create_directories(ftp);
        fs::create_directories(station + "logs");
        station::SetLogFileName(station + "logs/OrviGUI_test.log");
        // CRLF line ends and an empty middle line; the first test expects them in the body exactly
        // as written, escaped in the server's record.
        WriteAll(ftp + "User_Notables_000123_2024_01_02_03_04_05.txt", "Bright fireball at 02:13.\r\n\r\nClouds after 4.\r\n");
        // Mode 0600 is required: the secrets tests show a file that group or others may read is
        // refused.
        WriteAll(station + "OrviGUI.secrets", std::string("smtppassword=") + kMailPassword + "\n");
        ::chmod((station + "OrviGUI.secrets").c_str(), 0600);
    }
    void TearDown() override { station::SetLogFileName(""); }

    // Without withTls the server has no certificate, so it offers no STARTTLS, and the sender must
    // give up before authenticating.
    void StartServer(bool withTls) {
        testservers::SmtpServerOptions options;
        options.folder = root.Folder() + "server";
        options.password = kMailPassword;
        if (withTls) {
            options.certFile = trusted.serverCert;
            options.keyFile = trusted.serverKey;
        }
        std::string error;
        ASSERT_TRUE(server.Start(options, &error)) << error;
    }

    // The smtpserver value is padded with spaces, and the successful sends show that it is
    // trimmed. Address2 is empty and must be skipped. Any extra text is appended after the
    // defaults; a repeated key there is the one that counts, as the line-break test shows.
    void WriteIni(const std::string& caFile, const std::string& extra = "") {
        WriteAll(station + "OrviGUI.ini",
                  "smtpserver= localhost \r\nsmtpport=" + std::to_string(server.Port()) +
                      "\r\nsmtpuser=station@example.org\r\nsmtpfrom=station@example.org\r\nsmtpcafile=" + caFile +
                      "\r\n"
                      "IdMessage1.Recipients.Address1=one@example.org\r\n"
                      "IdMessage1.Recipients.Address2=\r\n"
                      "IdMessage1.Recipients.Address3=three@example.org\r\n"
                      "IdMessage1.Recipients.Address4=four@example.org\r\n" +
                      extra);
    }

    // Prepares and sends the notes mail as the upload handler does.
    bool PrepareAndSend(const std::string& session = kSession) {
        // One lookup built from the ini serves both calls, so preparation and sending read the
        // same settings.
        const station::KeyLineLookup find = station::IniLineLookup(station + "OrviGUI.ini");
        station::MailJob job;
        // A false result from preparation means nothing to send, and no connection is tried.
        if (!station::PrepareNotesMail(ftp, "000123", session, find, job)) return false;
        return station::SendMailJob(station, job, find);
    }

    std::string Log() const { return ReadAll(station + "logs/OrviGUI_test.log"); }

    static std::unique_ptr<test_support::TempFolder> certificates;
    static testservers::TestCertificates trusted, untrusted;
    test_support::TempFolder root{"notes_mail"};
    testservers::LocalSmtpServer server;
    std::string station, ftp;
};

// Out-of-class definitions of the static fixture members that SetUpTestSuite fills.
std::unique_ptr<test_support::TempFolder> NotesMailTest::certificates;
testservers::TestCertificates NotesMailTest::trusted, NotesMailTest::untrusted;

// The order of rcpt_tos shows recipients are sent from Address4 down to Address1, with the empty
// Address2 left out. The body is the notes text followed by a dashed separator and the
// automated-mail notice, each line ending in CRLF.
TEST_F(NotesMailTest, NotesGoToTheRecipientsFourDownToOne) {
    StartServer(true);
    WriteIni(trusted.caFile);
    ASSERT_TRUE(PrepareAndSend());
    // The server records messages in its own time, so the test polls until one arrives.
    ASSERT_TRUE(test_support::WaitUntil([&] { return server.Messages().size() == 1; }));
    const std::string record = server.Messages()[0];
    EXPECT_NE(record.find("\"rcpt_tos\": [\"four@example.org\", \"three@example.org\", \"one@example.org\"]"),
              std::string::npos)
        << record;
    EXPECT_NE(record.find("\"subject\": \"Orvi Comments 000123 2024_01_02_03_04_05\""), std::string::npos) << record;
    EXPECT_NE(record.find("Bright fireball at 02:13.\\r\\n\\r\\nClouds after 4.\\r\\n"
                          "-----------------------------------------------------\\r\\n"
                          "This is an automated mail, please do not respond.\\r\\n"),
              std::string::npos)
        << record;
    EXPECT_NE(Log().find("Email sent"), std::string::npos);
}

// Runs two setups in one test: a server whose certificate the configured CA does not sign, and a
// server with no STARTTLS. In both cases the send must fail and be logged, the server must see
// EHLO but never AUTH, and no message may arrive.
TEST_F(NotesMailTest, UntrustedCertificateOrNoStarttlsFailsBeforeAuthAndIsLogged) {
    for (bool tls : {true, false}) {
        SCOPED_TRACE(tls ? "untrusted CA" : "no STARTTLS");
        // Each pass restarts the server with an emptied folder, so the second pass does not see
        // the first pass's commands.
        server.Stop();
        fs::remove_all(root.Folder() + "server");
        StartServer(tls);
        WriteIni(tls ? untrusted.caFile : trusted.caFile);
        EXPECT_FALSE(PrepareAndSend());
        EXPECT_NE(Log().find("Mail not sent: "), std::string::npos);
        // The command log may lag behind the client's failure, so the test waits for EHLO before
        // checking that AUTH is absent.
        ASSERT_TRUE(test_support::WaitUntil([&] { return server.CommandLog().find("EHLO") != std::string::npos; }));
        EXPECT_EQ(server.CommandLog().find("AUTH"), std::string::npos) << server.CommandLog();
        EXPECT_TRUE(server.Messages().empty());
    }
}

// Each case must return false without connecting. An empty notes file or a missing one sends
// nothing and logs nothing checked here. An ini without mail settings, or a secrets file others
// can read, is refused with the logged text shown.
TEST_F(NotesMailTest, NoMailWithoutNotesOrSettingsOrASafePassword) {
    StartServer(true);
    struct Case {
        const char* name;
        std::function<void()> arrange;
        const char* logged;
    };
    const std::vector<Case> cases = {
        {"notes of empty lines",
         [&] { WriteAll(ftp + "User_Notables_000123_2024_01_02_03_04_05.txt", "\r\n\r\n"); }, ""},
        {"no notes file", [&] { fs::remove(ftp + "User_Notables_000123_2024_01_02_03_04_05.txt"); }, ""},
        {"no mail settings", [&] { WriteAll(station + "OrviGUI.ini", "ftpsite=x\r\n"); },
         "Mail not sent: OrviGUI.ini has no smtpserver=, smtpuser=, smtpfrom="},
        {"secrets readable by others",
         [&] { ::chmod((station + "OrviGUI.secrets").c_str(), 0644); }, "OrviGUI.secrets refused: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Calling SetUp again restores the notes file, the secrets file and its mode that an
        // earlier case changed. The log file is the same one, so Log() also holds the earlier
        // cases' lines.
        SetUp();
        WriteIni(trusted.caFile);
        c.arrange();
        EXPECT_FALSE(PrepareAndSend());
        // An empty logged text means the case has no required log line.
        if (*c.logged != '\0') {
            EXPECT_NE(Log().find(c.logged), std::string::npos) << Log();
        }
    }
    // Checked once after all cases: none of the four reached the server.
    EXPECT_EQ(server.CommandLog().find("CONNECT"), std::string::npos) << "no connection was made";
}

// A line break in the session name or in a recipient address must not let text become a header.
// The session goes into the subject, and the Address4 value carries a lone CR before a Bcc line.
TEST_F(NotesMailTest, LineBreaksInSessionOrRecipientAddNoHeader) {
    StartServer(true);
    // SplitTextLines splits only at LF, so the lone CR stays inside the value of this second
    // Address4 line.
    WriteIni(trusted.caFile, "IdMessage1.Recipients.Address4=four@example.org\rBcc: spy@example.org\r\n");
    ASSERT_TRUE(PrepareAndSend("2024_01_02_03_04_05\r\nBcc: spy@example.org"));
    ASSERT_TRUE(test_support::WaitUntil([&] { return server.Messages().size() == 1; }));
    const std::string raw = server.RawMessages()[0];
    // The raw message is checked for a line starting with "Bcc:", which would mean the CRLF in the
    // session broke the subject line.
    EXPECT_EQ(raw.find("\nBcc:"), std::string::npos) << raw;
    EXPECT_EQ(server.Messages()[0].find("\"Bcc\""), std::string::npos) << "no Bcc header";
    EXPECT_NE(server.Messages()[0].find("\"rcpt_tos\": [\"three@example.org\", \"one@example.org\"]"),
              std::string::npos)
        << server.Messages()[0];
    EXPECT_NE(Log().find("Mail recipient skipped"), std::string::npos);
}

// Runs one failing send, whose error texts are logged, and one good send. It then searches every
// regular file under the station, except the secrets file itself, and every raw message for the
// password.
TEST_F(NotesMailTest, PasswordsAppearNowhereUnderTheStation) {
    StartServer(true);
    WriteIni(untrusted.caFile);  // a failure, so that error texts are logged too
    EXPECT_FALSE(PrepareAndSend());
    WriteIni(trusted.caFile);
    EXPECT_TRUE(PrepareAndSend());
    for (const auto& entry : fs::recursive_directory_iterator(station)) {
        // The secrets file is the only place the password may be stored, so it is skipped.
        if (!entry.is_regular_file() || entry.path().filename() == "OrviGUI.secrets") continue;
        EXPECT_EQ(ReadAll(entry.path().string()).find(kMailPassword), std::string::npos) << entry.path();
    }
    for (const std::string& raw : server.RawMessages()) EXPECT_EQ(raw.find(kMailPassword), std::string::npos);
}

}  // namespace
