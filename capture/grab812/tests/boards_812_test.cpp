// Two grab812 processes of one station, one per Sensoray 812 board, started in the same second.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <optional>
#include <set>
#include <sstream>

#include "capture/grab812/tests/station_812.h"
#include "common/ff/ff_names.h"
#include "base/clock.h"
#include "base/file_locks.h"

using namespace grab812_test;

namespace {

// How many processes wait for a lock on the file (or folder) at the path, from /proc/locks.
int LockWaiters(const fs::path& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return 0;
    const std::string inode = ":" + std::to_string(info.st_ino);
    std::ifstream locks("/proc/locks");
    int waiters = 0;
    for (std::string line; std::getline(locks, line);) {
        std::istringstream words(line);
        bool waiting = false, here = false;
        for (std::string word; words >> word;) {
            waiting = waiting || word == "->";
            here = here || (word.size() > inode.size() && word.compare(word.size() - inode.size(), inode.size(), inode) == 0 &&
                            std::count(word.begin(), word.end(), ':') == 2);
        }
        waiters += waiting && here;
    }
    return waiters;
}

std::set<int> FFCameras(const fs::path& folder) {
    std::set<int> cameras;
    for (const std::string& name : Names(folder, "FF_"))
        if (auto fields = common::ff::ParseFFName(name)) cameras.insert(fields->camera);
    return cameras;
}

}  // namespace

// Both boards' processes reach the choice of the session folder while the test holds the
// station's session lock; it is let go early in a second, so both take their folder in it. They
// share the folder, and nothing of either is lost: every camera's FF files, both capture logs,
// both timing summaries, both merged files and the time offsets of all sixteen cameras.
TEST(Grab812Boards, TwoBoardsStartedInOneSecondShareTheFolderAndKeepEverything) {
    Station812 station(16, 16);
    ASSERT_TRUE(station.made) << station.problem;
    station.WriteConfig(16, 1, 1.61, 1, 0, "Sensoray812_board1.txt");
    const fs::path sessions = station.root / "ORVI" / "CapturedFiles";
    fs::create_directories(sessions);
    auto options = Station812::Options({{"ORVI_S812_SIM_BOARDS", "2"}, {"ORVI_SKY_METEOR_INTERVAL_S", "0"}}, "", 600.0);
    auto args = [&](const char* config, int first) {
        return station.Argv("grab812", {config, "1", std::to_string(first), "1", "0.0015", station.Base()});
    };
    test_support::Child board0, board1;
    {
        os::FolderLock held(sessions.string());
        ASSERT_TRUE(held.Held()) << held.Error();
        ASSERT_TRUE(board0.Start(args("Sensoray812_config.txt", kFirst), options));
        ASSERT_TRUE(board1.Start(args("Sensoray812_board1.txt", kFirst + 8), options));
        EXPECT_TRUE(test_support::WaitUntil([&] { return LockWaiters(sessions) == 2; })) << board0.OutputSoFar();
        // Early in a second: both choices fall in it.
        EXPECT_TRUE(test_support::WaitUntil([] {
            const int64_t ms = os::UnixMillisecondsUTC() % 1000;
            return ms > 20 && ms < 300;
        }));
    }
    std::optional<test_support::ChildResult> run0 = board0.Wait(600.0), run1 = board1.Wait(600.0);
    ASSERT_TRUE(run0 && run1);
    ASSERT_EQ(run0->exitCode, 0) << run0->output;
    ASSERT_EQ(run1->exitCode, 0) << run1->output;

    const fs::path captured = station.Session(), archived = station.Session("ArchivedFiles");
    ASSERT_FALSE(captured.empty()) << "one session folder for both boards";
    ASSERT_FALSE(archived.empty());
    std::set<int> all = FFCameras(captured), moved = FFCameras(archived);
    all.insert(moved.begin(), moved.end());
    for (int camera = kFirst; camera < kFirst + 16; ++camera) EXPECT_EQ(all.count(camera), 1u) << camera;
    for (const fs::path& folder : {captured, archived}) {
        std::vector<std::string> offsets = test_support::FileLines(folder / "CameraTimeOffsets.txt");
        std::set<int> rows;
        for (size_t i = 2; i < offsets.size(); ++i) rows.insert(std::stoi(offsets[i]));
        EXPECT_EQ(rows.size(), 16u) << folder;
        EXPECT_EQ(offsets.size(), 18u) << folder;
        EXPECT_EQ(Names(folder, "CaptureStats").size(), 2u) << folder;
        for (const char* stem : {"CaptureTimesBlock", "CaptureTimesF2F"}) {
            std::vector<std::string> logs = Names(folder, stem);
            ASSERT_EQ(logs.size(), 2u) << folder << " " << stem;
            for (const std::string& log : logs)
                EXPECT_NE(test_support::ReadAll(folder / log).find("Camera # = "), std::string::npos) << log;
        }
    }
    // Each board's own log, from its start to its end.
    std::vector<std::string> logs = Names(captured, "CaptureStats");
    std::string texts;
    for (const std::string& log : logs) {
        std::string text = test_support::ReadAll(captured / log);
        EXPECT_NE(text.find("Done with Processing"), std::string::npos) << log;
        texts += text;
    }
    EXPECT_EQ(test_support::CountOf(texts, "FTPdetectinfo_800001_Subset.txt Exists"), 1) << texts;
    EXPECT_EQ(test_support::CountOf(texts, "FTPdetectinfo_800101_Subset.txt Exists"), 1) << texts;
    EXPECT_EQ(Names(archived, "FTPdetectinfo_000301000308_").size(), 1u);
    EXPECT_EQ(Names(archived, "FTPdetectinfo_000309000316_").size(), 1u);
}
