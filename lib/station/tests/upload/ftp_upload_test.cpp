/*
 * Runs the FTP upload of submission zips against a local FTP server. SetUp builds a station folder
 * (Submitted, logs, OrviGUI.ini with site, user and folder, and a secrets file holding the
 * password) and starts the server with the same password. UploadSubmission sends a zip, downloads
 * it back as download.zip, compares MD5 digests, and on a match moves the zip to Transmitted. Any
 * zips left in Submitted are retried on later calls. Errors go to the showError callback and the
 * log, and the password only ever appears masked. UploadOptions callbacks can replace the key
 * lookup, the progress display and the file move.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>

#include "lib/station/ftp_upload.h"
#include "lib/station/log.h"
#include "platform/net/md5.h"
#include "tests/servers/local_servers.h"
#include "tests/support/temp_folder.h"
#include "tests/support/files.h"

namespace fs = std::filesystem;
using test_support::ReadAll;
using test_support::WriteAll;

namespace {

// Distinctive enough that finding it in the log or on screen would mean the password leaked.
const char kPassword[] = "ftp-Pass-31337";

class FtpUploadTest : public ::testing::Test {
protected:
    void SetUp() override {
        ::unsetenv("ORVI_FTP_PASSWORD");
        station = root.Folder() + "ORVI/";
        fs::create_directories(station + "Submitted");
        fs::create_directories(station + "logs");
        station::SetLogFileName(station + "logs/OrviGUI_test.log");
        testservers::FtpServerOptions options;
        options.folder = root.Folder() + "server";
        options.password = kPassword;
        std::string error;
        ASSERT_TRUE(server.Start(options, &error)) << error;
        fs::create_directories(server.Home() + "a/b");
        // ftpdir uses a backslash, and the server holds the folder a/b, so a successful upload
        // shows the backslash is treated as a folder separator.
        WriteIni("ftpsite=127.0.0.1:" + std::to_string(server.Port()) + "\r\nftpuser=station\r\nftpdir=a\\b\r\n");
        WriteSecrets("ftppassword=" + std::string(kPassword) + "\n", 0600);
    }
    void TearDown() override { station::SetLogFileName(""); }

    void WriteIni(const std::string& text) { WriteAll(station + "OrviGUI.ini", text); }
    void WriteSecrets(const std::string& text, mode_t mode) {
        WriteAll(station + "OrviGUI.secrets", text);
        ::chmod((station + "OrviGUI.secrets").c_str(), mode);
    }
    std::string Zip(const std::string& name, const std::string& content = "") {
        const std::string path = station + "Submitted/" + name;
        // The default content is "PK zip of ", the name and 70000 'z's. For the usual 33-character
        // name that is 70043 bytes, 68.40 KB, which the progress test expects as a label starting
        // "68.".
        WriteAll(path, content.empty() ? "PK zip of " + name + std::string(70000, 'z') : content);
        return path;
    }
    std::string Log() const { return ReadAll(station + "logs/OrviGUI_test.log"); }

    // Both callbacks record into the fixture's vectors so tests can check what the user would have
    // seen. The 10 s limits keep a failing case from hanging the run.
    station::UploadOptions Options() {
        station::UploadOptions options;
        options.showError = [this](const std::string& text) { shown.push_back(text); };
        options.status = [this](const std::string& text) { statuses.push_back(text); };
        options.connectTimeoutS = 10;
        options.stallLimitS = 10;
        return options;
    }

    // root is declared before server, so the server is destroyed first and stops before its folder
    // is deleted.
    test_support::TempFolder root{"ftp_upload"};
    testservers::LocalFtpServer server;
    std::string station;
    std::vector<std::string> shown, statuses;
};

TEST_F(FtpUploadTest, VerifiedZipMovesToTransmitted) {
    const std::string zip = Zip("2024_01_02_000123_03_04_05_01.zip");
    const std::string content = ReadAll(zip);
    const station::UploadOutcome outcome = station::UploadSubmission(station, zip, Options());

    EXPECT_TRUE(outcome.verified);
    EXPECT_TRUE(outcome.errors.empty());
    EXPECT_FALSE(fs::exists(zip));
    EXPECT_EQ(ReadAll(station + "Transmitted/2024_01_02_000123_03_04_05_01.zip"), content);
    EXPECT_EQ(ReadAll(server.Home() + "a/b/2024_01_02_000123_03_04_05_01.zip"), content);
    EXPECT_FALSE(fs::exists(station + "Submitted/download.zip"));
    EXPECT_TRUE(shown.empty());
    // Statuses must come in exactly this order with nothing else, from the upload through the MD5
    // check.
    EXPECT_EQ(statuses, (std::vector<std::string>{"Uploading to FTP", "MD5 check", "MD5 check ok"}));

    const std::string log = Log();
    const std::string digest = net::MD5(station + "Transmitted/2024_01_02_000123_03_04_05_01.zip");
    // at moves to each match, so every expected line must appear at or after the previous one.
    // This checks order as well as presence.
    size_t at = 0;
    for (const std::string& line :
         {std::string("Str_Line : ftpsite=127.0.0.1:"), std::string("Str_Line : ftpuser=station"),
          std::string("Str_Line : ftppassword=********"), std::string("Str_Line : ftpdir=a\\b"),
          std::string("File on FTP : 2024_01_02_000123_03_04_05_01.zip"), "MD5_ori : " + digest,
          "MD5_Down : " + digest, std::string("FTP upload succes"), std::string("Result Move Files: 0")}) {
        const size_t found = log.find(line, at);
        ASSERT_NE(found, std::string::npos) << "missing or out of order: " << line << "\n" << log;
        at = found;
    }
    // The masked password line appears once, so the key lines are logged a single time per upload.
    EXPECT_EQ(log.find("ftppassword=********"), log.rfind("ftppassword=********")) << "logged once";
    EXPECT_EQ(log.find(kPassword), std::string::npos);
}

TEST_F(FtpUploadTest, CorruptedCopyKeepsTheZipUntilALaterRoundVerifiesIt) {
    // With corruption on, the downloaded check copy differs, so the MD5 comparison fails and the
    // zip must stay in Submitted.
    server.SetCorrupting(true);
    const std::string first = Zip("2024_01_02_000123_03_04_05_01.zip");
    station::UploadOutcome outcome = station::UploadSubmission(station, first, Options());
    EXPECT_FALSE(outcome.verified);
    EXPECT_TRUE(fs::exists(first));
    EXPECT_FALSE(fs::exists(station + "Submitted/download.zip"));
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.front(), "MD5 check failed");
    EXPECT_NE(Log().find("MD5 check failed"), std::string::npos);

    // The next press, for another session, sends its own zip and retries the first.
    server.SetCorrupting(false);
    shown.clear();
    const std::string second = Zip("2024_01_03_000123_03_04_05_01.zip");
    outcome = station::UploadSubmission(station, second, Options());
    EXPECT_TRUE(outcome.verified);
    // The second call sends its own zip and then retries the one left from the first call. Both
    // counts are 1 because that single leftover now verifies.
    EXPECT_EQ(outcome.leftoversTried, 1);
    EXPECT_EQ(outcome.leftoversVerified, 1);
    EXPECT_TRUE(shown.empty());
    EXPECT_TRUE(fs::exists(station + "Transmitted/2024_01_02_000123_03_04_05_01.zip"));
    EXPECT_TRUE(fs::exists(station + "Transmitted/2024_01_03_000123_03_04_05_01.zip"));
    EXPECT_NE(Log().find("LeftOver Submission : 2024_01_02_000123_03_04_05_01.zip"), std::string::npos);
    EXPECT_TRUE(station::LeftoverZips(station + "Submitted/").empty());
}

TEST_F(FtpUploadTest, FailuresAreLoggedShownAndKeepTheZip) {
    struct Case {
        const char* name;
        std::function<void()> arrange;
        double stallLimitS;
    };
    // Each case makes a different failure: a wrong password, a server that stops sending data
    // (with a 2 s stall limit), and a server that is gone.
    const std::vector<Case> cases = {
        {"wrong password", [this] { WriteSecrets("ftppassword=not-it-4711\n", 0600); }, 10},
        {"stall", [this] { server.SetStalling(true); }, 2},
        {"server stopped", [this] { server.Stop(); }, 10},
    };
    int serial = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        shown.clear();
        // The secrets are rewritten before each case because the wrong-password case replaces
        // them.
        WriteSecrets("ftppassword=" + std::string(kPassword) + "\n", 0600);
        c.arrange();
        // serial gives each case its own zip name, so a zip kept by one case is not mistaken for
        // the next case's.
        const std::string zip = Zip("2024_01_02_000123_03_04_05_0" + std::to_string(++serial) + ".zip");
        station::UploadOptions options = Options();
        options.stallLimitS = c.stallLimitS;
        const auto start = std::chrono::steady_clock::now();
        const station::UploadOutcome outcome = station::UploadSubmission(station, zip, options);
        // A 60 s ceiling shows the stall and connection limits end each failure instead of waiting
        // indefinitely.
        EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 60.0);
        EXPECT_FALSE(outcome.verified);
        EXPECT_TRUE(fs::exists(zip));
        EXPECT_FALSE(fs::exists(station + "Transmitted/" + fs::path(zip).filename().string()));
        ASSERT_FALSE(shown.empty());
        // rfind with position 0 tests that the shown text begins with the error prefix.
        EXPECT_EQ(shown.front().rfind("FTP Upload Error:", 0), 0u) << shown.front();
        EXPECT_NE(Log().find("FTP Upload Error:"), std::string::npos);
        EXPECT_EQ(Log().find("not-it-4711"), std::string::npos);
        EXPECT_EQ(Log().find(kPassword), std::string::npos);
        // Stalling is switched off at the end of each case so the next case starts with a
        // responsive server.
        server.SetStalling(false);
    }
}

TEST_F(FtpUploadTest, StrayCheckFileAndOtherFilesAreLeftAlone) {
    WriteAll(station + "Submitted/download.zip", "stale check copy");
    WriteAll(station + "Submitted/notes.txt", "not a zip");
    fs::create_directories(station + "Submitted/folder.zip");
    // download.zip, which is the check copy's name, a non-zip file and a folder named like a zip
    // are all skipped: none is tried, moved or sent with STOR.
    const station::UploadOutcome outcome = station::UploadLeftovers(station, Options());
    EXPECT_EQ(outcome.leftoversTried, 0);
    EXPECT_TRUE(fs::exists(station + "Submitted/notes.txt"));
    EXPECT_TRUE(fs::exists(station + "Submitted/download.zip"));
    EXPECT_FALSE(fs::exists(station + "Transmitted/download.zip"));
    EXPECT_EQ(server.CommandLog().find("STOR"), std::string::npos);
    EXPECT_EQ(station::LeftoverZips(station + "Submitted/"), std::vector<std::string>{});
}

TEST_F(FtpUploadTest, MissingKeyStopsTheUploadBeforeAnyConnection) {
    // Without ftpuser= the upload stops during setup. It shows one error naming the key and sends
    // no USER command to the server.
    WriteIni("ftpsite=127.0.0.1:" + std::to_string(server.Port()) + "\r\nftpdir=a\\b\r\n");
    const std::string zip = Zip("2024_01_02_000123_03_04_05_01.zip");
    const station::UploadOutcome outcome = station::UploadSubmission(station, zip, Options());
    EXPECT_FALSE(outcome.setUp);
    EXPECT_TRUE(fs::exists(zip));
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_NE(shown[0].find("ftpuser="), std::string::npos) << shown[0];
    EXPECT_EQ(server.CommandLog().find("USER"), std::string::npos);
}

TEST_F(FtpUploadTest, SchedulerOptionsDriveItsLookupProgressAndMove) {
    // The scheduler's own key lookup, quiet move and progress controls.
    const std::string site = "ftpsite=127.0.0.1:" + std::to_string(server.Port());
    station::UploadOptions options;
    std::vector<std::string> keysAsked;
    // Replaces the settings file lookup. Each key is answered with a whole line, as FindLineInFile
    // would return it, and "" stands for a missing key.
    options.findLine = [&](const std::string& key) -> std::string {
        keysAsked.push_back(key);
        if (key == "ftpsite=") return site;
        if (key == "ftpuser=") return "ftpuser=station";
        if (key == "ftpdir=") return "ftpdir=a\\b";
        return "";
    };
    std::vector<std::string> labels;
    int64_t maximum = -1, position = -1;
    station::FtpProgressDisplay display;
    display.setLabel = [&](const std::string& text) { labels.push_back(text); };
    display.setMaximum = [&](int64_t value) { maximum = value; };
    display.setPosition = [&](int64_t value) { position = value; };
    options.progress = &display;
    std::vector<std::string> moved;
    // Replaces the default move. The test does the rename itself and returns 0 for success, so the
    // upload's own "Result Move Files" log line does not appear.
    options.moveFile = [&](const std::string& file, const std::string& folder) {
        moved.push_back(file);
        fs::rename(file, folder + fs::path(file).filename().string());
        return 0;
    };
    const std::string zip = Zip("2024_01_02_000123_03_04_05_01.zip");
    const station::UploadOutcome outcome = station::UploadSubmission(station, zip, options);

    EXPECT_TRUE(outcome.verified);
    EXPECT_EQ(moved, std::vector<std::string>{zip});
    EXPECT_EQ(Log().find("Result Move Files"), std::string::npos);
    EXPECT_EQ(keysAsked.front(), "ftpsite=");
    // The progress maximum is the zip's size in bytes. position ends at 0, having been reset after
    // the check download.
    EXPECT_EQ(maximum, static_cast<int64_t>(fs::file_size(station + "Transmitted/2024_01_02_000123_03_04_05_01.zip")));
    EXPECT_EQ(position, 0);
    // Tests whether any recorded label starts with the given text.
    auto has = [&](const std::string& prefix) {
        for (const std::string& l : labels)
            if (l.rfind(prefix, 0) == 0) return true;
        return false;
    };
    EXPECT_TRUE(has("68.")) << "the size scaled to KB";
    EXPECT_TRUE(has("Upload Started.."));
    EXPECT_TRUE(has("Uploading - "));
    EXPECT_TRUE(has("Check Downloading - "));
    EXPECT_TRUE(has("Upload is 100% complete."));
    EXPECT_TRUE(has("Control Download is 100% complete."));
}

}  // namespace
