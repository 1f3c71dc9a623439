#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <thread>

#include "lib/capture/detection.h"
#include "common/ff/ff_file.h"
#include "common/detections/ftp_detectinfo.h"
#include "base/clock.h"
#include "base/stop_signals.h"
#include "tests/support/files.h"
#include "tests/support/temp_folder.h"
#include "tests/support/wait.h"

using common::detections::CloseFTPMeteorFile;
using common::detections::CreateFTPMeteorFile;
using common::ff::FFcompressionState;
using common::ff::FFwriteDone;
using common::ff::MTPcompression_UChar_Compress;
using common::ff::MTPcompression_UChar_FileWrite;
using common::ff::MTPcompression_UChar_MemCleanup;
using common::ff::MTPcompression_UChar_MemReset;
using common::ff::MTPcompression_UChar_MemSetup;
using common::ff::MTPcompression_UChar_Products;

namespace fs = std::filesystem;

namespace {

// A captured folder with real FF files, subset files and the suite's stand-in detector.
struct PoolFixture {
    test_support::TempFolder temp;
    fs::path dir;
    std::string folder;
    capture::CaptureLog log;
    capture::FFlist list;
    std::vector<std::string> names;

    explicit PoolFixture(const std::string& name) : temp("capture_" + name), dir(temp.Path()), folder(dir.string() + "/") {
        setenv("ORVI_SPOTTER_CALLLOG", (dir / "calls.txt").c_str(), 1);
        setenv("ORVI_SPOTTER_SETTINGS", (dir / "none.txt").c_str(), 1);
        log.Open(folder + "CaptureStats.log");
        FFcompressionState state;
        MTPcompression_UChar_MemReset(&state);
        MTPcompression_UChar_MemSetup(8, 8, 8, 101, 1, 2, 30.0, folder.c_str(), &state);
        std::vector<uint8_t> frame(64, 40);
        for (int k = 0; k < 8 * 6; ++k) {
            MTPcompression_UChar_Compress(8, 8, frame.data(), k, &state);
            if ((k + 1) % 8 != 0) continue;
            MTPcompression_UChar_Products(&state);
            std::string written;
            EXPECT_EQ(MTPcompression_UChar_FileWrite(&state, &written), FFwriteDone);
            names.push_back(written);
            os::SleepMs(2);  // distinct name times
        }
        MTPcompression_UChar_MemCleanup(&state);
    }
    ~PoolFixture() {
        for (const char* v : {"ORVI_SPOTTER_CALLLOG", "ORVI_SPOTTER_SETTINGS", "ORVI_SPOTTER_HANG",
                              "ORVI_SPOTTER_FAULTMATCH", "ORVI_SPOTTER_EXITCODE"})
            unsetenv(v);
    }
    std::string Subset(int slot) {
        std::string path = folder + capture::Format("FTPdetectinfo_%06d_Subset.txt", 800001 + slot);
        EXPECT_TRUE(CreateFTPMeteorFile(0, path, folder, folder));
        EXPECT_TRUE(CloseFTPMeteorFile(0, 0));
        return path;
    }
};

std::string Spotter() { return std::string(ORVI_BIN_DIR) + "/spotter"; }

}  // namespace

TEST(DetectorPool, DispatchesOnlyWhenMoreFilesWaitThanSlotsAndFinishesTheRest) {
    setenv("ORVI_IDLE_PRIORITY", "1", 1);  // detectors as a station runs them, whatever the test run says
    PoolFixture f("pool");
    capture::DetectorPool pool(Spotter(), f.folder, f.log);
    pool.AddSlot(f.Subset(0));
    pool.AddSlot(f.Subset(1));
    f.list.Add(f.names[0]);
    f.list.Add(f.names[1]);
    pool.Dispatch(f.list);
    EXPECT_EQ(f.list.Dispatched(), -1);  // two waiting, two slots: not yet
    f.list.Add(f.names[2]);
    pool.Dispatch(f.list);
    EXPECT_EQ(f.list.Dispatched(), 1);  // one pass fills both free slots
    for (size_t i = 3; i < f.names.size(); ++i) f.list.Add(f.names[i]);
    // Idle detectors on a busy machine may wait long for a turn: only a hang reaches the limit.
    pool.Finish(f.list, 600.0, 5.0);
    EXPECT_EQ(f.list.Dispatched(), 5);
    auto calls = test_support::FileLines(f.dir / "calls.txt");
    ASSERT_EQ(calls.size(), 6u);
    for (const auto& name : f.names) {
        int seen = 0;
        for (const auto& c : calls) seen += c.find("\"" + f.folder + name + "\"") != std::string::npos;
        EXPECT_EQ(seen, 1) << name;
    }
    for (const auto& c : calls) {
        EXPECT_NE(c.find("nice=19 sched=idle args=2"), std::string::npos) << c;
        EXPECT_NE(c.find("FTPdetectinfo_80000"), std::string::npos) << c;
    }
    EXPECT_TRUE(pool.Undetected().empty());
    EXPECT_TRUE(pool.TakeLatestDetection().has_value());
    std::string logText = test_support::ReadAll(f.dir / "CaptureStats.log");
    EXPECT_NE(logText.find(" Detection done " + f.names[5]), std::string::npos);
    EXPECT_EQ(logText.find("Undetected FF files"), std::string::npos);
}

TEST(DetectorPool, AHungDetectorIsEndedAfterItsLimitAndItsFileLoggedUndetected) {
    PoolFixture f("pool_hung");
    setenv("ORVI_SPOTTER_HANG", "1", 1);
    capture::DetectorPool pool(Spotter(), f.folder, f.log);
    pool.AddSlot(f.Subset(0));
    f.list.Add(f.names[0]);
    // The detector never ends by itself: only its limit ends the wait, so a wide bound tells a
    // limit kept from a hang even on a busy machine.
    double start = os::ClockSeconds();
    pool.Finish(f.list, 0.3, 10.0);
    EXPECT_LT(os::ClockSeconds() - start, 60.0);
    EXPECT_EQ(pool.Undetected(), std::vector<std::string>{f.names[0]});
    EXPECT_FALSE(pool.TakeLatestDetection());
    EXPECT_NE(test_support::ReadAll(f.dir / "CaptureStats.log").find("left undetected"), std::string::npos);
}

TEST(DetectorPool, AMissingDetectorLeavesFilesUndetectedWithoutHanging) {
    PoolFixture f("pool_missing");
    capture::DetectorPool pool("/nonexistent/spotter", f.folder, f.log);
    pool.AddSlot(f.Subset(0));
    f.list.Add(f.names[0]);
    f.list.Add(f.names[1]);
    pool.Finish(f.list, 60.0, 5.0);
    EXPECT_EQ(pool.Undetected().size(), 2u);
}

// During the capture a hung detector is ended after its own run time and frees its slot for the
// files that follow.
TEST(DetectorPool, AHungDetectorFreesItsSlotDuringTheCapture) {
    PoolFixture f("pool_hung_capture");
    setenv("ORVI_SPOTTER_HANG", "1", 1);
    setenv("ORVI_SPOTTER_FAULTMATCH", f.names[0].c_str(), 1);
    capture::DetectorPool pool(Spotter(), f.folder, f.log);
    pool.SetRunLimit(0.3);
    pool.AddSlot(f.Subset(0));
    f.list.Add(f.names[0]);
    f.list.Add(f.names[1]);
    pool.Dispatch(f.list);
    ASSERT_EQ(f.list.Dispatched(), 0);
    // The capture loop goes on calling; more files arrive.
    f.list.Add(f.names[2]);
    const double deadline = os::ClockSeconds() + 30.0;
    while (f.list.Dispatched() < 1 && os::ClockSeconds() < deadline) {
        pool.Dispatch(f.list);
        os::SleepMs(10.0);
    }
    EXPECT_EQ(f.list.Dispatched(), 1) << "the hung child still holds the only slot";
    EXPECT_EQ(pool.Undetected(), std::vector<std::string>{f.names[0]});
    pool.Finish(f.list, 60.0, 5.0);
    EXPECT_EQ(pool.Undetected(), std::vector<std::string>{f.names[0]});
    std::string logText = test_support::ReadAll(f.dir / "CaptureStats.log");
    EXPECT_NE(logText.find("Detection of " + f.names[0] + " stopped after"), std::string::npos);
    EXPECT_NE(logText.find(" Detection done " + f.names[2]), std::string::npos);
}

// After the capture, a detector that hangs on every file keeps the night no longer than the
// limit past the capture end: the files no child was given by then are left undetected, and the
// summary names every one.
TEST(DetectorPool, AfterTheCaptureNoDetectorRunsPastTheEndPlusTheLimit) {
    PoolFixture f("pool_hung_all");
    setenv("ORVI_SPOTTER_HANG", "1", 1);
    capture::DetectorPool pool(Spotter(), f.folder, f.log);
    pool.AddSlot(f.Subset(0));
    pool.AddSlot(f.Subset(1));
    for (const auto& name : f.names) f.list.Add(name);
    double start = os::ClockSeconds();
    // A limit long enough that both slots are launched before it even when starting a child
    // takes seconds (a busy machine, a sanitizer build).
    pool.Finish(f.list, 6.0, 10.0);
    EXPECT_LT(os::ClockSeconds() - start, 40.0);
    EXPECT_EQ(pool.Undetected().size(), f.names.size());
    std::string logText = test_support::ReadAll(f.dir / "CaptureStats.log");
    // The two first children were ended at the limit; no child was started past it.
    int ended = 0;
    for (size_t at = logText.find(" stopped after "); at != std::string::npos; at = logText.find(" stopped after ", at + 1))
        ++ended;
    EXPECT_EQ(ended, 2) << logText;
    EXPECT_NE(logText.find(" ===> 4 FF files were not given to a detector before the detection limit"),
              std::string::npos)
        << logText;
    EXPECT_LE(test_support::FileLines(f.dir / "calls.txt").size(), 2u);
    EXPECT_NE(logText.find(" Detection summary: 6 FF files left undetected, 0 detector runs failed"),
              std::string::npos)
        << logText;
    for (const auto& name : f.names) EXPECT_NE(logText.find("   undetected " + name), std::string::npos) << name;
    EXPECT_NE(logText.find("\r\n Undetected FF files = 6\r\n"), std::string::npos) << logText;
}

// A detector that fails on every file is no "Detection done": each failure and the summary say so.
TEST(DetectorPool, DetectorsEndingWithAnErrorCodeAreReportedNotDone) {
    PoolFixture f("pool_failing");
    setenv("ORVI_SPOTTER_EXITCODE", "3", 1);
    capture::DetectorPool pool(Spotter(), f.folder, f.log);
    pool.AddSlot(f.Subset(0));
    f.list.Add(f.names[0]);
    f.list.Add(f.names[1]);
    pool.Finish(f.list, 60.0, 5.0);
    ASSERT_EQ(pool.Failed().size(), 2u);
    EXPECT_EQ(pool.Failed()[0], std::make_pair(f.names[0], 3));
    EXPECT_FALSE(pool.TakeLatestDetection());
    std::string logText = test_support::ReadAll(f.dir / "CaptureStats.log");
    EXPECT_EQ(logText.find("Detection done"), std::string::npos);
    EXPECT_NE(logText.find("===> Detection of " + f.names[1] + " failed with exit code 3"), std::string::npos);
    EXPECT_NE(logText.find(" Detection summary: 0 FF files left undetected, 2 detector runs failed"), std::string::npos);
    EXPECT_NE(logText.find("   failed     " + f.names[0] + " (exit code 3)"), std::string::npos);
    EXPECT_NE(logText.find("\r\n Undetected FF files = 2\r\n"), std::string::npos) << logText;
}

// A stop request (SIGTERM) while the night's last files are detected: the running detectors are
// ended one after the other, no more are started, it is logged, and the files are counted as
// undetected, at once rather than after the detectors' limit.
TEST(DetectorPool, AStopRequestAfterTheCaptureEndsTheDetectorsInOrder) {
    PoolFixture f("pool_stop");
    setenv("ORVI_SPOTTER_HANG", "1", 1);
    os::CatchStopSignals();
    os::ClearStopSignal();
    capture::DetectorPool pool(Spotter(), f.folder, f.log);
    pool.AddSlot(f.Subset(0));
    pool.AddSlot(f.Subset(1));
    for (const auto& name : f.names) f.list.Add(name);
    std::thread stopper([&] {
        // Both slots hold a hung detector: the night would wait for their limit.
        test_support::WaitUntil([&] { return test_support::FileLines(f.dir / "calls.txt").size() >= 2; });
        std::raise(SIGTERM);
    });
    const double start = os::ClockSeconds();
    pool.Finish(f.list, 600.0, 10.0);
    const double took = os::ClockSeconds() - start;
    stopper.join();
    os::ClearStopSignal();
    EXPECT_LT(took, 120.0);
    EXPECT_EQ(pool.Undetected().size(), f.names.size());
    EXPECT_EQ(test_support::FileLines(f.dir / "calls.txt").size(), 2u);
    std::string logText = test_support::ReadAll(f.dir / "CaptureStats.log");
    EXPECT_NE(logText.find(" ===> SIGTERM received: the running detectors are ended in order and the night's files are"
                           " merged as they are\r\n"),
              std::string::npos)
        << logText;
    for (size_t i = 0; i < 2; ++i)
        EXPECT_NE(logText.find("===> Detection of " + f.names[i] + " ended for the stop request, file left undetected"),
                  std::string::npos)
            << logText;
    EXPECT_NE(logText.find(" ===> 4 FF files were not given to a detector before the stop request\r\n"), std::string::npos);
    EXPECT_NE(logText.find("\r\n Undetected FF files = 6\r\n"), std::string::npos) << logText;
}
