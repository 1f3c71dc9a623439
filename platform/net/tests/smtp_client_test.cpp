/*
 * Runs SendMail against a local SMTP server. Two certificate sets are made once for the suite: one
 * the server's certificate verifies against and one it does not. Each test starts the server with
 * or without TLS, then reads the server's record of delivered messages and its command log. The
 * failing cases check that nothing reaches AUTH or delivery, and that error texts never hold a
 * password.
 */
#include <gtest/gtest.h>

#include <memory>

#include "platform/net/smtp_client.h"
#include "tests/servers/local_servers.h"
#include "tests/support/temp_folder.h"
#include "tests/support/files.h"
#include "tests/support/wait.h"

namespace {

// A distinct value, so error texts can be searched for it.
const char kPassword[] = "mail-Secret-0815";

class SmtpClientTest : public ::testing::Test {
protected:
    // The "other" set gives a CA that the server's certificate does not verify against, which the
    // untrusted test relies on.
    static void SetUpTestSuite() {
        certificates = std::make_unique<test_support::TempFolder>("smtp_certs");
        std::string error;
        ASSERT_TRUE(testservers::MakeTestCertificates(certificates->Folder() + "good", trusted, &error)) << error;
        ASSERT_TRUE(testservers::MakeTestCertificates(certificates->Folder() + "other", untrusted, &error)) << error;
    }
    static void TearDownTestSuite() { certificates.reset(); }

    void StartServer(bool withTls) {
        testservers::SmtpServerOptions options;
        options.folder = dir.Folder() + "server";
        options.password = kPassword;
        // Without a certificate and key the server runs without TLS, the case the STARTTLS-less
        // test uses.
        if (withTls) {
            options.certFile = trusted.serverCert;
            options.keyFile = trusted.serverKey;
        }
        std::string error;
        ASSERT_TRUE(server.Start(options, &error)) << error;
    }

    net::SmtpSettings Settings() const {
        net::SmtpSettings s;
        s.host = "localhost";
        s.port = server.Port();
        s.user = "station@example.org";
        s.password = kPassword;
        // The trusted CA is the default, so verification succeeds unless a test swaps it.
        s.caFile = trusted.caFile;
        s.connectTimeoutS = 10;
        s.timeoutS = 30;
        return s;
    }

    static net::MailMessage Message() {
        net::MailMessage m;
        m.from = "station@example.org";
        m.to = {"first@example.org", "second@example.net"};
        m.subject = "Orvi Comments 000123 2024_01_02_03_04_05";
        m.bodyLines = {"Bright fireball at 02:13.", "", "-----"};
        return m;
    }

    static std::unique_ptr<test_support::TempFolder> certificates;
    static testservers::TestCertificates trusted, untrusted;
    test_support::TempFolder dir{"smtp_client"};
    testservers::LocalSmtpServer server;
};

std::unique_ptr<test_support::TempFolder> SmtpClientTest::certificates;
testservers::TestCertificates SmtpClientTest::trusted, SmtpClientTest::untrusted;

// The idle routine runs while the session waits on the server, and the mail still goes.
TEST_F(SmtpClientTest, IdleRunsWhileTheSessionWaits) {
    StartServer(true);
    net::SmtpSettings settings = Settings();
    int idles = 0;
    // Only counted: the session must wait on the network at least once, so one call is the
    // minimum.
    settings.idle = [&] { ++idles; };
    std::string error;
    ASSERT_TRUE(net::SendMail(settings, Message(), &error)) << error;
    EXPECT_GE(idles, 1);
    // Delivery is checked too, since idle calls alone would not show that the mail went out.
    ASSERT_TRUE(test_support::WaitUntil([&] { return server.Messages().size() == 1; }));
}

TEST_F(SmtpClientTest, SendsOverVerifiedTlsAfterStarttlsThenAuth) {
    StartServer(true);
    net::MailMessage message = Message();
    test_support::WriteAll(dir.Folder() + "sheet.bmp", std::string("BM\0\1\2\3", 6));
    // The second attachment does not exist; it must be left out without failing the send.
    message.attachments = {dir.Folder() + "sheet.bmp", dir.Folder() + "gone.bmp"};
    std::string error;
    ASSERT_TRUE(net::SendMail(Settings(), message, &error)) << error;

    ASSERT_TRUE(test_support::WaitUntil([&] { return server.Messages().size() == 1; }));
    const std::string record = server.Messages()[0];
    EXPECT_NE(record.find("\"mail_from\": \"station@example.org\""), std::string::npos) << record;
    EXPECT_NE(record.find("\"rcpt_tos\": [\"first@example.org\", \"second@example.net\"]"), std::string::npos) << record;
    EXPECT_NE(record.find("\"subject\": \"Orvi Comments 000123 2024_01_02_03_04_05\""), std::string::npos) << record;
    EXPECT_NE(record.find("Bright fireball at 02:13."), std::string::npos) << record;
    EXPECT_NE(record.find("\"attachments\": [\"sheet.bmp\"]"), std::string::npos) << record;

    const std::string log = server.CommandLog();
    // The newline after AUTH keeps this match off the separately logged AUTH-OK. The checks below
    // require the order STARTTLS, then AUTH, then MAIL.
    const size_t starttls = log.find("STARTTLS"), auth = log.find("AUTH\n"), mail = log.find("MAIL");
    ASSERT_NE(starttls, std::string::npos) << log;
    ASSERT_NE(auth, std::string::npos) << log;
    EXPECT_LT(starttls, auth);
    EXPECT_LT(auth, mail);
    EXPECT_NE(log.find("AUTH-OK"), std::string::npos);
    EXPECT_EQ(error.find(kPassword), std::string::npos);
}

TEST_F(SmtpClientTest, UntrustedCertificateFailsBeforeAuth) {
    StartServer(true);
    net::SmtpSettings settings = Settings();
    // The untrusted CA cannot verify the server's certificate, so the session must stop after
    // STARTTLS.
    settings.caFile = untrusted.caFile;
    std::string error;
    EXPECT_FALSE(net::SendMail(settings, Message(), &error));
    EXPECT_FALSE(error.empty());
    // Waiting until STARTTLS is logged proves the session got that far, so the absence of AUTH
    // means something.
    ASSERT_TRUE(test_support::WaitUntil([&] { return server.CommandLog().find("STARTTLS") != std::string::npos; }));
    EXPECT_EQ(server.CommandLog().find("AUTH"), std::string::npos);
    EXPECT_TRUE(server.Messages().empty());
}

TEST_F(SmtpClientTest, ServerWithoutStarttlsFailsBeforeAuth) {
    StartServer(false);
    std::string error;
    EXPECT_FALSE(net::SendMail(Settings(), Message(), &error));
    EXPECT_FALSE(error.empty());
    // In the same way, waiting for EHLO proves the session began before the check that no AUTH
    // followed.
    ASSERT_TRUE(test_support::WaitUntil([&] { return server.CommandLog().find("EHLO") != std::string::npos; }));
    EXPECT_EQ(server.CommandLog().find("AUTH"), std::string::npos);
    EXPECT_TRUE(server.Messages().empty());
}

TEST_F(SmtpClientTest, RefusedLoginIsAnErrorWithoutThePassword) {
    StartServer(true);
    net::SmtpSettings settings = Settings();
    settings.password = "not-the-Password-1";
    std::string error;
    EXPECT_FALSE(net::SendMail(settings, Message(), &error));
    // A refused login must give an error text without the wrong password in it.
    EXPECT_EQ(error.find("not-the-Password-1"), std::string::npos);
    EXPECT_TRUE(server.Messages().empty());
}

TEST_F(SmtpClientTest, NoPlainRecipientMeansNoConnection) {
    StartServer(true);
    net::MailMessage message = Message();
    // One address has two '@' and the other a line break. With neither plain, SendMail fails
    // before any connection is made.
    message.to = {"two@at@example.org", "a@b\r\nBcc: x@y"};
    std::string error;
    EXPECT_FALSE(net::SendMail(Settings(), message, &error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(server.CommandLog().find("CONNECT"), std::string::npos);
}

}  // namespace
