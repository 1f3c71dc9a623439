#include <gtest/gtest.h>

#include <cstdlib>

#include "capture/detection.h"
#include "platform/os/clock.h"
#include "capture/tests/test_support.h"

namespace fs = std::filesystem;

namespace {

struct PoolFixture {
    fs::path dir;
    capture::CaptureLog log;
    capture::FFlist list;
    PoolFixture(const std::string& name, const std::string& mode) : dir(capture_test::TempFolder(name)) {
        // The variables are set for the whole test process and reach the detector children, so the
        // destructor must unset them or the next test's detectors would inherit this mode.
        setenv("ORVI_STUB_SPOTTER_MODE", mode.c_str(), 1);
        setenv("ORVI_STUB_SPOTTER_LOG", (dir / "calls.txt").c_str(), 1);
        log.Open((dir / "CaptureStats.log").string());
    }
    ~PoolFixture() {
        unsetenv("ORVI_STUB_SPOTTER_MODE");
        unsetenv("ORVI_STUB_SPOTTER_LOG");
        fs::remove_all(dir);
    }
    // For i = 2 this gives FF_000101_20240101_220002_000_0000512.bin: %02d pads 2 to "02" and %07d
    // pads 2 * 256 to seven digits.
    std::string Name(int i) { return capture::Format("FF_000101_20240101_2200%02d_000_%07d.bin", i, i * 256); }
};

}  // namespace

TEST(DetectorPool, DispatchesOnlyWhenMoreFilesWaitThanSlotsAndFinishesTheRest) {
    PoolFixture f("pool", "");
    std::string folder = f.dir.string() + "/";
    capture::DetectorPool pool(capture_test::StubSpotter(), folder, f.log);
    pool.AddSlot(folder + "FTPdetectinfo_800001_Subset.txt");
    pool.AddSlot(folder + "FTPdetectinfo_800002_Subset.txt");
    f.list.Add(f.Name(0));
    f.list.Add(f.Name(1));
    pool.Dispatch(f.list);
    EXPECT_EQ(f.list.Dispatched(), -1);  // two waiting, two slots: not yet
    f.list.Add(f.Name(2));
    pool.Dispatch(f.list);
    EXPECT_EQ(f.list.Dispatched(), 1);  // one pass fills both free slots
    for (int i = 3; i < 6; ++i) f.list.Add(f.Name(i));
    pool.Finish(f.list, 60.0, 5.0);
    // These checks read Dispatched as the index of the last file handed out: -1 before any, 1
    // after the first pass, 5 once all six are done.
    EXPECT_EQ(f.list.Dispatched(), 5);
    auto calls = capture_test::Lines(f.dir / "calls.txt");
    ASSERT_EQ(calls.size(), 6u);
    for (int i = 0; i < 6; ++i) {
        int seen = 0;
        for (const auto& c : calls) seen += c.find(folder + f.Name(i) + " ") == 0;
        EXPECT_EQ(seen, 1) << f.Name(i);
    }
    for (const auto& c : calls) EXPECT_NE(c.find("nice=19"), std::string::npos) << c;
    EXPECT_TRUE(pool.Undetected().empty());
    EXPECT_TRUE(pool.TakeLatestDetection().has_value());
    std::string logText = capture_test::ReadAll(f.dir / "CaptureStats.log");
    EXPECT_NE(logText.find(" Detection done " + f.Name(5)), std::string::npos);
}

TEST(DetectorPool, AHungDetectorIsEndedAfterItsLimitAndItsFileLoggedUndetected) {
    PoolFixture f("pool_hung", "hang");
    std::string folder = f.dir.string() + "/";
    capture::DetectorPool pool(capture_test::StubSpotter(), folder, f.log);
    pool.AddSlot(folder + "FTPdetectinfo_800001_Subset.txt");
    f.list.Add(f.Name(0));
    double start = os::ClockSeconds();
    // A 0.3 s limit for the hung detector; the check below bounds the whole Finish call, so the
    // hung child must be ended rather than waited for.
    pool.Finish(f.list, 0.3, 10.0);
    EXPECT_LT(os::ClockSeconds() - start, 5.0);
    EXPECT_EQ(pool.Undetected(), std::vector<std::string>{f.Name(0)});
    EXPECT_FALSE(pool.TakeLatestDetection());
    EXPECT_NE(capture_test::ReadAll(f.dir / "CaptureStats.log").find("left undetected"), std::string::npos);
}

TEST(DetectorPool, AMissingDetectorLeavesFilesUndetectedWithoutHanging) {
    PoolFixture f("pool_missing", "");
    // A detector path that cannot be run: Finish must still return, with both files counted as
    // undetected.
    capture::DetectorPool pool("/nonexistent/spotter", f.dir.string() + "/", f.log);
    pool.AddSlot(f.dir.string() + "/s.txt");
    f.list.Add(f.Name(0));
    f.list.Add(f.Name(1));
    pool.Finish(f.list, 60.0, 5.0);
    EXPECT_EQ(pool.Undetected().size(), 2u);
}
