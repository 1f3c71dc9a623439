/*
 * Tests where the FTP and SMTP passwords are found and when a found value is refused. FtpPassword
 * tries the ORVI_FTP_PASSWORD variable, then the private secrets file, then the ini. SmtpPassword
 * is checked only against the secrets file here. A secrets file that group or others may use, a
 * secrets file that is a symbolic link, or a value holding a control character is refused and
 * logged without the value. An ini others can read is still used, with a warning. MaskSecret hides
 * a password inside server replies.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>

#include "lib/station/log.h"
#include "lib/station/secrets.h"
#include "tests/servers/local_servers.h"
#include "tests/support/temp_folder.h"
#include "tests/support/files.h"

namespace fs = std::filesystem;
using test_support::ReadAll;
using test_support::WriteAll;

namespace {

class SecretsTest : public ::testing::Test {
protected:
    // Both variables are cleared before and after each test: setenv changes the whole process, so
    // a value left set would win in every later lookup.
    void SetUp() override {
        ::unsetenv("ORVI_FTP_PASSWORD");
        ::unsetenv("ORVI_SMTP_PASSWORD");
        station = root.Folder() + "ORVI/";
        fs::create_directories(station + "logs");
        station::SetLogFileName(station + "logs/OrviGUI_test.log");
    }
    void TearDown() override {
        ::unsetenv("ORVI_FTP_PASSWORD");
        ::unsetenv("ORVI_SMTP_PASSWORD");
        station::SetLogFileName("");
    }
    // Writes the secrets file, then sets its mode, because the mode decides whether the file is
    // used at all.
    void Secrets(const std::string& text, mode_t mode) {
        WriteAll(station + "OrviGUI.secrets", text);
        ::chmod((station + "OrviGUI.secrets").c_str(), mode);
    }
    void Ini(const std::string& text, mode_t mode) {
        WriteAll(station + "OrviGUI.ini", text);
        ::chmod((station + "OrviGUI.ini").c_str(), mode);
    }
    // A fresh ini lookup on each call, so changes to the files between calls are seen.
    station::Password Ftp() {
        return station::FtpPassword(station, station::IniLineLookup(station + "OrviGUI.ini"));
    }
    std::string Log() const { return ReadAll(station + "logs/OrviGUI_test.log"); }

    test_support::TempFolder root{"secrets"};
    std::string station;
};

// The priority is shown by removing sources one at a time. The spaces around " fromFile55 " are
// trimmed, and the "#" line is ignored. With the secrets file gone, SmtpPassword finds nothing, so
// it does not fall back to the ini here. The ini is 0600, so no warning is expected.
TEST_F(SecretsTest, EnvironmentComesFirstThenThePrivateFileThenTheIni) {
    Ini("ftppassword=fromIni77\r\n", 0600);
    Secrets("# station secrets\nftppassword= fromFile55 \nsmtppassword=mailFile33\n", 0600);
    ::setenv("ORVI_FTP_PASSWORD", "fromEnv11", 1);
    EXPECT_EQ(Ftp().value, "fromEnv11");
    EXPECT_EQ(Ftp().source, "ORVI_FTP_PASSWORD");
    ::unsetenv("ORVI_FTP_PASSWORD");
    EXPECT_EQ(Ftp().value, "fromFile55");
    EXPECT_EQ(station::SmtpPassword(station).value, "mailFile33");
    fs::remove(station + "OrviGUI.secrets");
    EXPECT_EQ(Ftp().value, "fromIni77");
    EXPECT_EQ(Ftp().source, "OrviGUI.ini");
    EXPECT_FALSE(station::SmtpPassword(station).found);
    EXPECT_EQ(Log().find("Warning"), std::string::npos) << "the ini is private";
}

TEST_F(SecretsTest, FileOthersCanReadIsRefusedAndLogged) {
    // 0644 and 0604 let others read, 0640 lets the group read, and 0602 lets others write; every
    // one refuses both passwords.
    for (mode_t mode : {0644, 0640, 0604, 0602}) {
        SCOPED_TRACE(mode);
        Secrets("ftppassword=fromFile55\nsmtppassword=mailFile33\n", mode);
        EXPECT_FALSE(station::SmtpPassword(station).found);
        EXPECT_FALSE(Ftp().found);
    }
    // One refusal message covers both group and others, and the refused value never reaches the
    // log.
    EXPECT_NE(Log().find("OrviGUI.secrets refused: others may read or write it"), std::string::npos) << Log();
    EXPECT_EQ(Log().find("fromFile55"), std::string::npos);
}

// The link target is private (0600), yet the link itself is refused.
TEST_F(SecretsTest, LinkToASecretsFileIsRefused) {
    WriteAll(root.Folder() + "elsewhere", "smtppassword=mailFile33\n");
    ::chmod((root.Folder() + "elsewhere").c_str(), 0600);
    fs::create_symlink(root.Folder() + "elsewhere", station + "OrviGUI.secrets");
    EXPECT_FALSE(station::SmtpPassword(station).found);
    EXPECT_NE(Log().find("OrviGUI.secrets refused: it is a symbolic link"), std::string::npos) << Log();
}

// A missing secrets file simply finds nothing; it is not reported as a refusal.
TEST_F(SecretsTest, AMissingFileIsNoRefusal) {
    EXPECT_FALSE(station::SmtpPassword(station).found);
    EXPECT_EQ(Log().find("refused"), std::string::npos) << Log();
}

// Unlike the secrets file, a readable ini still yields its password, with a warning logged that
// names the file but not the value.
TEST_F(SecretsTest, PasswordInAnIniOthersCanReadWorksWithAWarning) {
    Ini("ftppassword=fromIni77\r\n", 0644);
    EXPECT_EQ(Ftp().value, "fromIni77");
    EXPECT_NE(Log().find("Warning: OrviGUI.ini holds the FTP password and others can read it"), std::string::npos);
    EXPECT_EQ(Log().find("fromIni77"), std::string::npos);
}

TEST_F(SecretsTest, APasswordHoldingAControlCharacterIsRefusedAndLoggedWithoutIt) {
    // A lone CR (an old line end) or another control character inside a value would go to the
    // server as part of the password, or cut it short.
    Secrets("ftppassword=zq1\rzq2\nsmtppassword=mq3\x01mq4\n", 0600);
    // The ini value holds an escape character, which is refused like the CR and the 0x01 byte in
    // the secrets file.
    Ini("ftppassword=iq5\x1b[2Jiq6\r\n", 0600);
    EXPECT_FALSE(Ftp().found);
    EXPECT_FALSE(station::SmtpPassword(station).found);
    const std::string log = Log();
    EXPECT_NE(log.find("OrviGUI.secrets: the value of ftppassword= holds a control character; it is not used"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("OrviGUI.secrets: the value of smtppassword= holds a control character; it is not used"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("OrviGUI.ini: the value of ftppassword= holds a control character; it is not used"),
              std::string::npos)
        << log;
    // None of the parts on either side of a control character may be logged.
    for (const char* part : {"zq1", "zq2", "mq3", "mq4", "iq5", "iq6"}) EXPECT_EQ(log.find(part), std::string::npos) << part;

    // A tab is the one control character shown to be allowed inside a value.
    Secrets("ftppassword=tab\tinside\n", 0600);
    EXPECT_EQ(Ftp().value, "tab\tinside");
}

TEST(MaskSecret, ReplacesEveryOccurrence) {
    // Every occurrence becomes eight asterisks whatever the secret's length, so the six-character
    // secret does not show its length. An empty secret leaves the text unchanged.
    EXPECT_EQ(station::MaskSecret("530 user x pass s3cr3t s3cr3t", "s3cr3t"), "530 user x pass ******** ********");
    EXPECT_EQ(station::MaskSecret("nothing", ""), "nothing");
}

}  // namespace
