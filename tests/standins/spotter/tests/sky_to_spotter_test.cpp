// The chain the demo night relies on: frames of the simulated sky, compressed into an FF file by
// the common library, then spotter on that file. Its records must point at the meteor where the
// FF file shows it: the brightest pixel at the segment's place, in the segment's frame.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "common/ff/ff_compression.h"
#include "common/ff/ff_file.h"
#include "common/detections/ftp_detectinfo.h"
#include "platform/grabbers/sky/sky_source.h"
#include "base/clock.h"
#include "tests/support/ff/ff_writer.h"
#include "tests/support/child.h"
#include "tests/support/temp_folder.h"

using common::detections::CloseFTPMeteorFile;
using common::detections::OpenFTPMeteorFile;
using common::ff::FFcompressionState;
using common::ff::MTPcompression_UChar_FileRead;
using common::ff::MTPcompression_UChar_MemCleanup;
using common::ff::MTPcompression_UChar_MemReset;

namespace fs = std::filesystem;

TEST(SkyToSpotter, RecordsPointAtTheMeteorInTheFFFile) {
    test_support::TempFolder temp;
    fs::path dir = temp.Path();
    const int rows = 120, cols = 160, frames = 64;
    const int64_t start = 1797282185000LL;
    grabbers::sky::SkyConfig cfg;
    cfg.rows = rows;
    cfg.cols = cols;
    cfg.frameRate = 25.0;
    cfg.cameras = {101};
    cfg.meteorIntervalSeconds = 1.0;
    cfg.firstMeteorSeconds = 0.2;
    cfg.truthLogPath = (dir / "SkyTruth.txt").string();
    grabbers::sky::SkySource sky(cfg, start);

    // One block of 64 frames through the compression, written as an FF file named for the time
    // of its first frame, as a capture that keeps pace names it.
    const std::string folder = dir.string() + "/";
    const test_support::FFShape shape{rows, cols, frames, 101, 1, 2, 25.0};
    const os::UtcTime t = os::UtcFromUnixMilliseconds(start);
    const std::string name =
        test_support::FFName(101, {t.year, t.month, t.day, t.hour, t.minute, t.second, t.millisecond});
    const std::string written = test_support::WriteFF(
        folder, shape, [&](int n, std::vector<uint8_t>& frame) { sky.RenderFrame(0, n, frame.data()); }, name);
    ASSERT_FALSE(written.empty());

    std::string subset = (dir / "FTPdetectinfo_800001_Subset.txt").string();
    ASSERT_EQ(OpenFTPMeteorFile(subset, folder, folder), 0);
    ASSERT_TRUE(CloseFTPMeteorFile(0));

    test_support::ChildOptions options;
    options.cleanEnvironment = true;
    options.env = {{"ORVI_SKY_TRUTH_LOG", cfg.truthLogPath},
                   {"ORVI_SPOTTER_CALLLOG", (dir / "calls.txt").string()},
                   {"ORVI_SPOTTER_SETTINGS", (dir / "none.txt").string()}};
    auto run = test_support::RunChild({test_support::SuiteProgram("spotter"), (dir / name).string(), subset}, options);
    ASSERT_EQ(run.exitCode, 0) << run.output;

    FFcompressionState ffRead;
    MTPcompression_UChar_MemReset(&ffRead);
    ASSERT_EQ(MTPcompression_UChar_FileRead((dir / name).string().c_str(), &ffRead), 0);
    std::ifstream in(subset, std::ios::binary);
    std::string line;
    for (int i = 0; i < 11; ++i) std::getline(in, line);
    int tracks = 0, bright = 0;
    while (std::getline(in, line)) {  // separator
        std::getline(in, line);       // FF name
        std::getline(in, line);       // CAL name
        std::getline(in, line);
        long camera = 0, number = 0, segments = 0;
        ASSERT_EQ(std::sscanf(line.c_str(), "%ld %ld %ld", &camera, &number, &segments), 3);
        ++tracks;
        for (long k = 0; k < segments; ++k) {
            std::getline(in, line);
            double f = 0, col = 0, row = 0, ra = 0, dec = 0, az = 0, el = 0;
            long intensity = 0;
            ASSERT_EQ(std::sscanf(line.c_str(), "%lf %lf %lf %lf %lf %lf %lf %ld", &f, &col, &row, &ra, &dec, &az,
                                  &el, &intensity),
                      8);
            size_t at = static_cast<size_t>(std::lround(row)) * cols + static_cast<size_t>(std::lround(col));
            // Bright segments stand out in the maximum, in their own frame.
            if (intensity > 1000) {
                ++bright;
                EXPECT_GT(ffRead.maxpixel[at], ffRead.avepixel[at] + 40) << line;
                EXPECT_NEAR(ffRead.maxframe[at], f, 1.0) << line;
            }
        }
    }
    EXPECT_GE(tracks, 1);
    EXPECT_GE(bright, 3);
    MTPcompression_UChar_MemCleanup(&ffRead);
}
