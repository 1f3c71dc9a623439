// trackvet at a real terminal (a tmux pane): the keys an operator types, Backspace and an arrow
// key among them, reach the review as the windows would give them.
#include <gtest/gtest.h>

#include "confirmation/trackvet/tests/night_fixture.h"
#include "base/process.h"

using common::detections::FTPMeteorRecord;

namespace fs = std::filesystem;
using nightfixture::Night;
using nightfixture::ReadFile;
using nightfixture::Records;

namespace {

size_t Occurrences(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

bool WaitForCount(const std::string& path, const std::string& what, size_t count) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < end) {
        if (Occurrences(ReadFile(path), what) >= count) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

}  // namespace

TEST(TrackvetTerminal, KeysTypedInATmuxPane) {
    if (!fs::exists("/usr/bin/tmux")) GTEST_SKIP() << "tmux is installed by scripts/setup";
    Night night;
    double ra, dec;
    night.WriteCalendar(ra, dec);
    const std::string cal = night.WriteCal(101);
    std::vector<FTPMeteorRecord> tracks;
    for (int k = 0; k < 4; ++k) {
        tracks.push_back(night.PlainTrack(101, 10 * k, cal, 6));
        night.WriteFF(tracks.back().ffName, 101, {tracks.back()});
    }
    const std::string detections = night.WriteDetections(tracks);
    const std::string output = night.Root() + "terminal.txt";
    const std::string socket = "orvi_trackvet_" + std::to_string(getpid());
    auto tmux = [&](std::vector<std::string> args) {
        args.insert(args.begin(), {"-L", socket});
        return os::RunAndWait("/usr/bin/tmux", args);
    };
    // The program's output goes to a file; its input stays the pane's terminal.
    ASSERT_EQ(tmux({"new-session", "-d", "-s", "vet", "-x", "160", "-y", "40", "-c", night.Root(),
                    "-e", "QT_QPA_PLATFORM=offscreen", "-e", "ORVI_FATAL_PAUSE_SCALE=0", "-e",
                    "ORVI_CLOCK_SPEED=20", "-e", "OUT=" + output, "/bin/sh", "-c",
                    "exec \"$0\" \"$@\" > \"$OUT\" 2>&1", std::string(ORVI_BIN_DIR) + "/trackvet",
                    detections}),
              0);
    auto keys = [&](std::vector<std::string> names) {
        names.insert(names.begin(), {"send-keys", "-t", "vet"});
        EXPECT_EQ(tmux(names), 0);
    };
    const std::string shown = "Processing event ";
    // Track 1: the level keys and an arrow key change nothing; Enter accepts it.
    ASSERT_TRUE(WaitForCount(output, shown + "1 of file", 1)) << ReadFile(output);
    keys({"C-b"});
    keys({"C-n"});
    keys({"Up"});
    keys({"Enter"});
    // Track 2: f rejects it (and nothing else: the next track is in another FF file).
    ASSERT_TRUE(WaitForCount(output, shown + "2 of file", 1)) << ReadFile(output);
    keys({"f"});
    // Track 3: Backspace steps back to track 2, which Enter now accepts; then 3 and 4.
    ASSERT_TRUE(WaitForCount(output, shown + "3 of file", 1)) << ReadFile(output);
    keys({"BSpace"});
    ASSERT_TRUE(WaitForCount(output, shown + "2 of file", 2)) << ReadFile(output);
    keys({"Enter"});
    ASSERT_TRUE(WaitForCount(output, shown + "3 of file", 2)) << ReadFile(output);
    keys({"Enter"});
    ASSERT_TRUE(WaitForCount(output, shown + "4 of file", 1)) << ReadFile(output);
    keys({"Enter"});
    EXPECT_TRUE(WaitForCount(output, " Done with processing ", 1)) << ReadFile(output);
    tmux({"kill-server"});
    const std::vector<std::string> input = Records(ReadFile(detections));
    EXPECT_EQ(Records(ReadFile(night.Confirmed() + "FTPdetectinfo_0101_2026_12_14.txt")), input);
    EXPECT_TRUE(Records(ReadFile(night.Confirmed() + "FTPrejectinfo_0101_2026_12_14.txt")).empty());
}
