// grab812dec's twin streams under stress: the compression threads are held up at random (a test
// setting), so that frames are skipped often and at unforeseen moments. Every decimated FF file
// must still have a full-resolution twin with the same time, milliseconds and first frame.
#include <gtest/gtest.h>

#include "capture/grab812/tests/station_812.h"

using namespace grab812_test;

TEST(Grab812TwinTest, EveryDecimatedFileHasItsTwinWhileThreadsAreDelayedAtRandom) {
    Station812 station(16, 8);
    ASSERT_TRUE(station.made) << station.problem;
    // No detection (archive flag -1): only the FF files matter here.
    test_support::ChildResult run =
        station.Run(true, station.Args(0.0015, 0, -1), {{"ORVI_CAPTURE_TEST_DELAY_MS", "60"}});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    fs::path captured = station.Session();
    std::vector<std::string> ff = Names(captured, "FF_");
    int decimated = 0;
    for (const std::string& name : ff) {
        int camera = std::stoi(name.substr(3, 6));
        if (camera < kFirst + 8) continue;
        ++decimated;
        std::string twin = name;
        twin.replace(3, 6, std::to_string(1000000 + camera - 8).substr(1));
        EXPECT_TRUE(fs::exists(captured / twin)) << name << " has no full-resolution twin";
    }
    EXPECT_GT(decimated, 8) << run.output;
    // The delays made the threads skip frames: the stress did happen.
    EXPECT_NE(run.output.find("4x Decimated compression thread not done"), std::string::npos);
}
