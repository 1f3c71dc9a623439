/*
 * Tests of the simulated sky: frames rendered into byte buffers, meteors logged to a truth file,
 * stars placed by a plate, and that plate written as a CAL file. SkySource renders each frame from
 * a config and a start time. StarsAt and PlateAt give where it drew the stars, and
 * SkyPlateCalRecord turns the plate into a CALrecord that the common plate functions map both
 * ways. WriteSkyCalFile writes that record to a file, which is then parsed back with ParseCALtext.
 * The clock-pacing test speeds up the process-wide clock and sets it back to normal rate at its
 * end.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "common/cal/cal_file.h"
#include "common/cal/plate_model.h"
#include "common/astro/time_coords.h"
#include "platform/grabbers/sky/sky_cal_file.h"
#include "platform/grabbers/sky/sky_source.h"
#include "base/clock.h"
#include "tests/support/temp_folder.h"

using common::astro::RADec2Standard;
using common::cal::CALrecord;
using common::cal::CALstar;
using common::cal::Polyxy2Standard;
using common::cal::Standard2Polyxy;

namespace fs = std::filesystem;
using namespace grabbers::sky;

namespace {

// Small 160 x 120 frames at 25 Hz with two cameras. Meteors come every second from 0.2 s on, so
// six seconds of frames hold several of them.
SkyConfig SmallSky() {
    SkyConfig c;
    c.rows = 120;
    c.cols = 160;
    c.frameRate = 25.0;
    c.cameras = {101, 102};
    c.seed = 7;
    c.noiseSigma = 2.0;
    c.meteorIntervalSeconds = 1.0;
    c.firstMeteorSeconds = 0.2;
    return c;
}

constexpr int64_t kStart = 1797282185000LL;  // a fixed UT, so two skies draw the same frames

}  // namespace

// Two skies with the same seed and start draw identical frames. Seed 8 must differ at every tested
// frame, and frame 41 must differ from frame 40.
TEST(SkySource, FramesRepeatFromTheSeedAndDifferBetweenFramesAndSeeds) {
    SkySource a(SmallSky(), kStart), b(SmallSky(), kStart);
    SkyConfig other = SmallSky();
    other.seed = 8;
    SkySource c(other, kStart);
    std::vector<uint8_t> fa(160 * 120), fb(fa.size()), fc(fa.size()), next(fa.size());
    for (int64_t n : {0, 5, 40}) {
        a.RenderFrame(1, n, fa.data());
        b.RenderFrame(1, n, fb.data());
        c.RenderFrame(1, n, fc.data());
        EXPECT_EQ(fa, fb) << "frame " << n;
        EXPECT_NE(fa, fc) << "frame " << n;
    }
    a.RenderFrame(1, 41, next.data());
    EXPECT_NE(fa, next);
    // Frame 25 at 25 frames per second starts one second, 1000 ms, after the start time.
    EXPECT_EQ(a.FrameUnixMs(25), kStart + 1000);
}

// Only channel 0 is rendered, and every logged meteor is expected to belong to it. The log's start
// times are turned back into frame numbers to check the pixels.
TEST(SkySource, MeteorsAreDrawnWhereAndWhenTheTruthLogSays) {
    test_support::TempFolder folder;
    fs::path dir = folder.Path();
    SkyConfig cfg = SmallSky();
    cfg.truthLogPath = (dir / "SkyTruth.txt").string();
    SkySource sky(cfg, kStart);
    const int frames = 25 * 6;
    std::vector<std::vector<uint8_t>> video(frames, std::vector<uint8_t>(160 * 120));
    for (int n = 0; n < frames; ++n) sky.RenderFrame(0, n, video[n].data());

    std::vector<std::string> problems;
    auto log = ReadSkyTruthLog(cfg.truthLogPath, &problems);
    EXPECT_TRUE(problems.empty());
    ASSERT_GE(log.size(), 2u);
    int64_t lastEnd = -1;
    for (const auto& m : log) {
        EXPECT_EQ(m.camera, 101);
        EXPECT_EQ(m.channel, 0);
        // For example, a meteor starting 200 ms after kStart gives round(200 × 25 / 1000) = frame
        // 5.
        int64_t first = std::llround((m.startUnixMs - kStart) * 25.0 / 1000.0);
        EXPECT_GT(first, lastEnd) << "meteors of one channel do not overlap";
        lastEnd = first + m.frames;
        // Meteors that run past the 150 rendered frames cannot be checked against the video.
        if (first + m.frames > frames) continue;
        int k = m.frames / 2;  // the brightest frame
        int col = static_cast<int>(std::lround(m.ColAt(k))), row = static_cast<int>(std::lround(m.RowAt(k)));
        int lit = video[first + k][row * 160 + col];
        // The brightest pixel must reach the peak level plus 13, capped at 255. For example, peak
        // 100 needs at least 113.
        EXPECT_GE(lit, std::min(255, 25 + m.peakLevel - 12)) << FormatSkyTruthLine(m);
        if (first > 0) {
            int before = video[first - 1][row * 160 + col];
            // The frame before the meteor must be darker by more than half the peak, so the meteor
            // does not start early.
            EXPECT_LT(before, lit - m.peakLevel / 2) << "meteor already there a frame early";
        }
    }
}

// Each drawn star must lie within 0.3 px of where the CAL record maps its RA and Dec, and its
// pixel must map back within 1e-4 in standard coordinates. The written file must then carry the
// same plate.
TEST(SkySource, StarsFollowThePlateAndTheCalFileCarriesIt) {
    SkyConfig cfg = SmallSky();
    cfg.rows = 480;
    cfg.cols = 640;
    SkySource sky(cfg, kStart);
    std::vector<uint8_t> frame(640 * 480);
    sky.RenderFrame(0, 0, frame.data());
    auto stars = sky.StarsAt(0, 0);
    ASSERT_GT(stars.size(), 50u);
    SkyPlate plate = sky.PlateAt(0, 0);
    CALrecord cal = SkyPlateCalRecord(plate, 101, sky.FrameUnixMs(0), 25.0);
    constexpr double kDeg = 3.14159265358979323846 / 180.0;
    int bright = 0;
    for (const auto& s : stars) {
        // Each star sits where the plate model maps its RA and Dec, and maps back to them.
        double x = 0, y = 0, col = 0, row = 0;
        RADec2Standard(s.raDeg * kDeg, s.decDeg * kDeg, cal.raCenterRad, cal.decCenterRad, x, y);
        Standard2Polyxy(cal, x, y, col, row);
        EXPECT_NEAR(col, s.col, 0.3);
        EXPECT_NEAR(row, s.row, 0.3);
        double xs = 0, ys = 0;
        Polyxy2Standard(cal, s.col, s.row, xs, ys);
        EXPECT_NEAR(xs, x, 1e-4);
        EXPECT_NEAR(ys, y, 1e-4);
        // Stars with a level above 40 and more than 2 px from every edge must light their nearest
        // pixel above 45.
        if (s.level > 40 && s.col > 2 && s.row > 2 && s.col < 637 && s.row < 477) {
            ++bright;
            EXPECT_GT(frame[std::lround(s.row) * 640 + std::lround(s.col)], 45);
        }
    }
    EXPECT_GT(bright, 0);

    // The CAL file holds the same plate: centre and the x and y coefficient rows.
    test_support::TempFolder folder;
    fs::path dir = folder.Path();
    std::string error;
    // The site is longitude west, latitude north and height in km, as the skycal tests use it.
    std::string path = WriteSkyCalFile(dir.string() + "/", cfg, 0, sky.FrameUnixMs(0), SkyCalSite{-8.5, 45.0, 0.3}, &error);
    ASSERT_FALSE(path.empty()) << error;
    EXPECT_EQ(fs::path(path).filename().string().size(), 34u);
    std::ifstream in(path, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    CALrecord read;
    common::cal::CALcameraParameters camera;
    std::string parseError;
    ASSERT_EQ(common::cal::ParseCALtext(text, read, camera, &parseError), common::cal::CALparseStatus::Ok) << parseError;
    // SmallSky leaves the distortion at its default, and the file's fit is of order 1.
    EXPECT_EQ(read.fitOrder, 1);
    EXPECT_EQ(read.camera, 101);
    EXPECT_NEAR(read.raCenterDeg, plate.centreRaDeg, 0.001);
    EXPECT_NEAR(read.decCenterDeg, plate.centreDecDeg, 0.001);
    // Coefficients 1 and 2 are compared, each to within a millionth of the x scale term Xcoef[1].
    for (int k = 1; k < 3; ++k) {
        EXPECT_NEAR(read.Xcoef[k], cal.Xcoef[k], 1e-6 * std::fabs(cal.Xcoef[1]));
        EXPECT_NEAR(read.Ycoef[k], cal.Ycoef[k], 1e-6 * std::fabs(cal.Xcoef[1]));
    }
    // Its star table lists stars that the plate puts where they were drawn, and gives the file
    // the size the capture programs require of a real CAL file.
    EXPECT_GE(text.size(), 2448u);
    ASSERT_GE(read.nstars, 10);
    for (int i = 0; i < read.nstars; ++i) {
        const CALstar& star = read.stars[static_cast<size_t>(i)];
        double col = 0.0, row = 0.0;
        // The file gives the stars' RA and Dec in degrees, which are turned to radians and placed
        // by the in-memory record, not the parsed one.
        ASSERT_TRUE(SkyRADecToPixel(cal, star.ra * M_PI / 180.0, star.dec * M_PI / 180.0, col, row));
        EXPECT_NEAR(col, star.col, 0.3) << "star " << i + 1;  // as the drawn stars above
        EXPECT_NEAR(row, star.row, 0.3) << "star " << i + 1;
    }
}

// The reader takes both LF and CRLF lines. Two entries come back, and exactly one added line is
// reported, by its line number. The comment, the trailing blanks and the final line with no
// newline add neither an entry nor a problem.
TEST(SkyTruthLog, ReadsLfAndCrLfSkipsBadAndUnfinishedLines) {
    test_support::TempFolder folder;
    fs::path dir = folder.Path();
    std::string path = (dir / "SkyTruth.txt").string();
    SkyMeteorTruth m;
    m.startUnixMs = kStart;
    m.camera = 42;
    m.frames = 9;
    m.frameRate = 29.97;
    m.startCol = 10.5;
    m.endRow = 99.25;
    m.peakLevel = 120;
    ASSERT_TRUE(AppendSkyTruth(path, m));
    {
        std::ofstream out(path, std::ios::binary | std::ios::app);
        out << "garbage line\n" << FormatSkyTruthLine(m) << "  \n" << "# comment\r\n" << "2026-12-14 21:03";
    }
    std::vector<std::string> problems;
    auto log = ReadSkyTruthLog(path, &problems);
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[1].camera, 42);
    EXPECT_EQ(log[1].startUnixMs, kStart);
    // endRow comes back exactly, so the line format keeps at least two decimals.
    EXPECT_DOUBLE_EQ(log[1].endRow, 99.25);
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_NE(problems[0].find("line 3"), std::string::npos) << problems[0];
    // A missing file reads as an empty log, and appending into a missing folder returns false.
    EXPECT_TRUE(ReadSkyTruthLog((dir / "none.txt").string()).empty());
    EXPECT_FALSE(AppendSkyTruth((dir / "no" / "such" / "x.txt").string(), m));
}

TEST(SkySource, FramesArePacedByTheClock) {
    // The clock runs 50 times faster than real time. The last line sets it back so that later
    // tests run at normal speed.
    os::ConfigureClock(0.0, 50.0);
    SkyConfig cfg = SmallSky();
    SkySource sky(cfg);
    int64_t before = sky.DueFrame();
    auto realStart = std::chrono::steady_clock::now();
    sky.WaitForFrame(before + 50);  // two clock seconds at 25 frames per second: 40 ms of real time
    double realMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - realStart).count();
    EXPECT_GE(sky.DueFrame(), before + 50);
    // 30 ms leaves slack below the 40 ms that the scaled clock needs.
    EXPECT_GE(realMs, 30.0) << "the wait follows the clock, not the frame count";
    os::ConfigureClock(0.0, 1.0);
}
