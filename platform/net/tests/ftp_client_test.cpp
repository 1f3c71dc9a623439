/*
 * Runs the FTP client against a local FTP server kept in a temporary folder. Each test starts the
 * server with a known password and a remote a/b folder, and builds the client's settings from the
 * server's port. The checks look at the files on disk and at the commands the server logged. Two
 * tables also check how a site text is parsed and how a remote folder path is split.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "platform/net/ftp_client.h"
#include "tests/servers/local_servers.h"
#include "tests/support/temp_folder.h"
#include "tests/support/files.h"
#include "tests/support/wait.h"

namespace fs = std::filesystem;

namespace {

// A distinct value, so error texts can be searched for it.
const char kPassword[] = "ftp-Secret-4711";

class FtpClientTest : public ::testing::Test {
protected:
    void SetUp() override {
        testservers::FtpServerOptions options;
        options.folder = dir.Folder() + "server";
        options.password = kPassword;
        std::string error;
        ASSERT_TRUE(server.Start(options, &error)) << error;
        // The remote folder the settings walk into, one CWD per part.
        fs::create_directories(server.Home() + "a/b");
    }

    net::FtpSettings Settings() const {
        net::FtpSettings s;
        s.host = "127.0.0.1";
        s.port = server.Port();
        s.user = "station";
        s.password = kPassword;
        s.folder = {"a", "b"};
        s.connectTimeoutS = 10;
        // The limit for a transfer that makes no progress; the stall tests shorten it to 2 s.
        s.stallLimitS = 10;
        return s;
    }

    std::string LocalFile(const std::string& name, size_t size) {
        std::string bytes(size, '\0');
        // The bytes change from one to the next and again every 256 bytes, with zero and high
        // values among them. A block written twice or in the wrong place therefore shows up as
        // different content, and a text-mode transfer would alter the data.
        for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 131) ^ (i >> 8));
        test_support::WriteAll(dir.Folder() + name, bytes);
        return dir.Folder() + name;
    }

    test_support::TempFolder dir{"ftp_client"};
    testservers::LocalFtpServer server;
};

TEST_F(FtpClientTest, PutsAndGetsBackThroughEachFolderPartInBinary) {
    // 3 MiB plus 5 bytes, so the data does not end on a whole-mebibyte boundary.
    const std::string local = LocalFile("night_01.zip", 3 * 1024 * 1024 + 5);
    net::FtpClient client(Settings());
    int64_t begun = -1, last = -1;
    int ended = 0;
    // Only begin and progress events for the write direction are recorded, so begun and last must
    // both equal the upload's size. The end handler counts both directions, one for the upload and
    // one for the download.
    client.SetEvents({[&](net::FtpDirection d, int64_t total) { if (d == net::FtpDirection::Write) begun = total; },
                      [&](net::FtpDirection d, int64_t now) { if (d == net::FtpDirection::Write) last = now; },
                      [&](net::FtpDirection) { ++ended; },
                      {}});
    std::string error;
    ASSERT_TRUE(client.Connect(&error)) << error;
    ASSERT_TRUE(client.Put(local, "night_01.zip", &error)) << error;
    // The stale local copy is longer: the download must replace it, not write over its start.
    test_support::WriteAll(dir.Folder() + "download.zip", std::string(4 * 1024 * 1024, 'x'));
    ASSERT_TRUE(client.Get("night_01.zip", dir.Folder() + "download.zip", &error)) << error;
    client.Close();

    EXPECT_EQ(test_support::ReadAll(server.Home() + "a/b/night_01.zip"), test_support::ReadAll(local));
    EXPECT_EQ(test_support::ReadAll(dir.Folder() + "download.zip"), test_support::ReadAll(local));
    EXPECT_EQ(begun, static_cast<int64_t>(fs::file_size(local)));
    EXPECT_EQ(last, static_cast<int64_t>(fs::file_size(local)));
    EXPECT_EQ(ended, 2);

    // The log is read only once the QUIT sent by Close appears, so every earlier command is in it.
    ASSERT_TRUE(test_support::WaitUntil([&] { return server.CommandLog().find("QUIT") != std::string::npos; }));
    const std::string log = server.CommandLog();
    EXPECT_NE(log.find("USER station"), std::string::npos);
    // The newline after each name makes the match exact, so a single combined change of folder
    // would not pass both checks.
    EXPECT_NE(log.find("CWD a\n"), std::string::npos);
    EXPECT_NE(log.find("CWD b\n"), std::string::npos);
    EXPECT_NE(log.find("TYPE I"), std::string::npos);
    EXPECT_NE(log.find("STOR night_01.zip"), std::string::npos);
    EXPECT_NE(log.find("RETR night_01.zip"), std::string::npos);
    // Passive mode in either form. PORT must not appear, and APPE would append to the remote file
    // instead of replacing it.
    EXPECT_TRUE(log.find("PASV") != std::string::npos || log.find("EPSV") != std::string::npos);
    EXPECT_EQ(log.find("APPE"), std::string::npos);
    EXPECT_EQ(log.find("PORT"), std::string::npos);
    // One login serves the set-up and both transfers.
    EXPECT_EQ(log.find("USER"), log.rfind("USER"));
}

TEST_F(FtpClientTest, StoreReplacesAnExistingRemoteFile) {
    // A longer remote file is already there. After the store, the file must equal the 1000-byte
    // local file exactly, with no tail left from the old 100000 bytes.
    test_support::WriteAll(server.Home() + "a/b/z.zip", std::string(100000, 'o'));
    const std::string local = LocalFile("z.zip", 1000);
    net::FtpClient client(Settings());
    std::string error;
    // Put is called without Connect, so the client must log in on its own.
    ASSERT_TRUE(client.Put(local, "z.zip", &error)) << error;
    client.Close();
    EXPECT_EQ(test_support::ReadAll(server.Home() + "a/b/z.zip"), test_support::ReadAll(local));
}

TEST_F(FtpClientTest, WrongPasswordIsAnErrorThatDoesNotHoldThePassword) {
    net::FtpSettings settings = Settings();
    settings.password = "wrong-Password-99";
    net::FtpClient client(settings);
    std::string error;
    EXPECT_FALSE(client.Connect(&error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(error.find("wrong-Password-99"), std::string::npos);
    // No upload may follow a failed login.
    EXPECT_EQ(server.CommandLog().find("STOR"), std::string::npos);
}

TEST_F(FtpClientTest, MissingRemoteFolderOrFileIsAnError) {
    net::FtpSettings settings = Settings();
    settings.folder = {"a", "nowhere"};
    std::string error;
    {
        net::FtpClient client(settings);
        EXPECT_FALSE(client.Connect(&error));
        EXPECT_FALSE(error.empty());
    }
    net::FtpClient client(Settings());
    test_support::WriteAll(dir.Folder() + "download.zip", "stale");
    // A failed download must also remove the stale local file rather than leave it looking like a
    // result.
    EXPECT_FALSE(client.Get("absent.zip", dir.Folder() + "download.zip", &error));
    EXPECT_FALSE(fs::exists(dir.Folder() + "download.zip"));
}

TEST_F(FtpClientTest, StoppedServerIsAnError) {
    // With the server stopped, the connection itself fails, and Put must report it.
    server.Stop();
    net::FtpClient client(Settings());
    std::string error;
    EXPECT_FALSE(client.Put(LocalFile("x.zip", 10), "x.zip", &error));
    EXPECT_FALSE(error.empty());
}

TEST_F(FtpClientTest, StalledServerIsAnErrorAfterTheStallLimit) {
    // The server stops answering once it has received the file: the round trip must end with
    // an error after the stall limit, not hang.
    server.SetStalling(true);
    net::FtpSettings settings = Settings();
    settings.stallLimitS = 2;
    net::FtpClient client(settings);
    std::string error;
    const auto start = std::chrono::steady_clock::now();
    const bool ok = client.Put(LocalFile("s.zip", 50000), "s.zip", &error) &&
                    client.Get("s.zip", dir.Folder() + "download.zip", &error);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_FALSE(ok);
    EXPECT_FALSE(error.empty());
    // The lower bound sits below the 2 s limit to allow timing slack. The upper bound only shows
    // that the calls did not hang.
    EXPECT_GE(seconds, 1.5);
    EXPECT_LT(seconds, 30.0);
    server.SetStalling(false);
}

// While the server is silent the idle event keeps coming, every 50 ms or so, so that a window
// program stays drawn; the request still ends with the stall limit's error.
TEST_F(FtpClientTest, IdleEventsComeWhileTheServerIsSilent) {
    server.SetStalling(true);
    net::FtpSettings settings = Settings();
    settings.stallLimitS = 2;
    net::FtpClient client(settings);
    int idles = 0;
    bool sawStall = false;
    net::FtpEvents events;
    events.idle = [&] {
        ++idles;
        // Becomes true only if an idle call comes after the file has reached the server, that is,
        // during the silence.
        sawStall = sawStall || fs::exists(server.Home() + "a/b/s.zip");
    };
    client.SetEvents(events);
    std::string error;
    ASSERT_TRUE(client.Connect(&error)) << error;
    // Idle calls made during login are set apart, so the count below covers only the silent
    // transfer.
    const int afterLogin = idles;
    // The server stops answering once it has the file: the check copy never comes.
    const bool ok = client.Put(LocalFile("s.zip", 50000), "s.zip", &error) &&
                    client.Get("s.zip", dir.Folder() + "download.zip", &error);
    server.SetStalling(false);
    EXPECT_FALSE(ok);
    EXPECT_GE(afterLogin, 1);
    // Two silent seconds give some forty; a busy machine fewer, never one a second.
    EXPECT_GE(idles - afterLogin, 10);
    EXPECT_TRUE(sawStall);
}

// One row: a site text, whether it must parse, and the host and port expected when it does.
struct SiteCase {
    const char* site;
    bool ok;
    const char* host;
    int port;
};

class FtpSiteTable : public ::testing::TestWithParam<SiteCase> {};

TEST_P(FtpSiteTable, AcceptsOnlyAPlainHostAndPort) {
    std::string host, error;
    int port = 0;
    EXPECT_EQ(net::ParseFtpSite(GetParam().site, host, port, &error), GetParam().ok) << GetParam().site;
    if (GetParam().ok) {
        EXPECT_EQ(host, GetParam().host);
        EXPECT_EQ(port, GetParam().port);
    } else {
        EXPECT_FALSE(error.empty());
    }
}

// A site without a port gets 21. The rejected rows cover an empty text, a missing or out-of-range
// port, a user part, a path, a line break and a blank.
INSTANTIATE_TEST_SUITE_P(Sites, FtpSiteTable,
                         ::testing::Values(SiteCase{"ftp.example.org", true, "ftp.example.org", 21},
                                           SiteCase{"127.0.0.1:2121", true, "127.0.0.1", 2121},
                                           SiteCase{"", false, "", 0}, SiteCase{"host:", false, "", 0},
                                           SiteCase{"host:99999", false, "", 0},
                                           SiteCase{"user@host", false, "", 0},
                                           SiteCase{"host/path", false, "", 0},
                                           SiteCase{"host\r\nSITE", false, "", 0},
                                           SiteCase{"ho st", false, "", 0}));

// Both backslash and slash split the path. Leading and trailing separators leave no empty part,
// and an empty text gives no parts.
TEST(FtpRemoteFolder, SplitsAtEverySeparatorAndDropsEmptyParts) {
    EXPECT_EQ(net::SplitRemoteFolder("a\\b"), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(net::SplitRemoteFolder("\\upload\\2024\\"), (std::vector<std::string>{"upload", "2024"}));
    EXPECT_EQ(net::SplitRemoteFolder("a/b"), (std::vector<std::string>{"a", "b"}));
    EXPECT_TRUE(net::SplitRemoteFolder("").empty());
}

}  // namespace
