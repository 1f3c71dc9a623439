// ffsheet on a night of the simulated sky: frames of two simulated cameras, compressed into FF
// files by the library at their exact times. Every thumbnail must be its file's decimated
// maximum-pixel image, and every bright meteor of the sky's truth log must show in the block
// that holds it, where the log puts it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "common/ff/ff_compression.h"
#include "common/ff/ff_file.h"
#include "platform/grabbers/sky/sky_source.h"
#include "platform/grabbers/sky/sky_truth_log.h"
#include "base/clock.h"
#include "base/listing.h"
#include "tools/ffsheet/tests/ffsheet_fixture.h"

using common::ff::FFcompressionState;
using common::ff::FFproductsMade;
using common::ff::FFwriteDone;
using common::ff::MTPcompression_UChar_Compress;
using common::ff::MTPcompression_UChar_FileWrite;
using common::ff::MTPcompression_UChar_MemCleanup;
using common::ff::MTPcompression_UChar_MemReset;
using common::ff::MTPcompression_UChar_MemSetup;
using common::ff::MTPcompression_UChar_Products;

using namespace ffsheet_test;

TEST(FfsheetNight, ThumbnailsOfASimulatedNightShowItsFilesAndMeteors) {
    test_support::TempFolder root;
    const std::string session = root.Folder() + "CapturedFiles/2026_12_14_01_00_00/";
    fs::create_directories(session);
    // Eight full blocks of 32 frames would overflow nothing here: five blocks per camera at
    // decimation 2 give 120 x 160 thumbnails, sixteen per sheet row, so all five lie in the first
    // sheet row.
    constexpr int kRows = 240, kCols = 320, kFrames = 32, kBlocks = 5, kDecimation = 2;
    constexpr double kRate = 25.0;
    const int64_t start = 1797210000000LL;  // 2026-12-14 01:00:00 UT
    grabbers::sky::SkyConfig config;
    config.rows = kRows;
    config.cols = kCols;
    config.frameRate = kRate;
    config.cameras = {101, 102};
    config.meteorIntervalSeconds = 0.7;
    config.firstMeteorSeconds = 0.2;
    config.truthLogPath = root.Folder() + "SkyTruth.txt";
    grabbers::sky::SkySource sky(config, start);

    // Each camera's blocks through the compression, named with their first frame's time.
    std::vector<uint8_t> frame(static_cast<size_t>(kRows) * kCols);
    // Block start times are taken from channel 0 only, since FrameUnixMs depends on the frame
    // number alone, so both cameras' blocks start at the same times.
    std::vector<int64_t> blockStart;
    for (int channel = 0; channel < 2; ++channel) {
        FFcompressionState state;
        MTPcompression_UChar_MemReset(&state);
        MTPcompression_UChar_MemSetup(kRows, kCols, kFrames, config.cameras[channel], 1, 1, kRate, session.c_str(),
                                      &state);
        for (int n = 0; n < kFrames * kBlocks; ++n) {
            sky.RenderFrame(channel, n, frame.data());
            MTPcompression_UChar_Compress(kRows, kCols, frame.data(), n, &state);
            // A block completes after every kFrames frames, at n = 31, 63, ..., and only then are
            // the products made and the file written.
            if ((n + 1) % kFrames != 0) continue;
            ASSERT_EQ(MTPcompression_UChar_Products(&state), FFproductsMade);
            std::string written;
            ASSERT_EQ(MTPcompression_UChar_FileWrite(&state, &written), FFwriteDone);
            const int64_t first = sky.FrameUnixMs(n + 1 - kFrames);
            if (channel == 0) blockStart.push_back(first);
            const os::UtcTime t = os::UtcFromUnixMilliseconds(first);
            // The library's own file name is replaced by one carrying the block's first-frame time
            // and frame number. The listing order and the sheet labels then follow the simulated
            // times.
            fs::rename(session + written, session + FFName(config.cameras[channel],
                                                           {t.year, t.month, t.day, t.hour, t.minute, t.second,
                                                            t.millisecond},
                                                           n + 1 - kFrames));
        }
        MTPcompression_UChar_MemCleanup(&state);
    }

    // The working folder is the root, not the session, and step "1" makes every file a thumbnail.
    auto result = RunFfsheet(root.Folder(), {session, std::to_string(kDecimation), "1"});
    ASSERT_EQ(result.exitCode, 0) << result.output;

    const auto truth = grabbers::sky::ReadSkyTruthLog(config.truthLogPath);
    const int th = kRows / kDecimation, tw = kCols / kDecimation, perRow = 2560 / tw;
    int meteorsSeen = 0;
    for (int camera : {101, 102}) {
        SCOPED_TRACE(camera);
        char mask[32];
        std::snprintf(mask, sizeof mask, "FF_%06d_*.bin", camera);
        const std::vector<std::string> files = FileNames(session, mask);
        // FileNames lists in the same order as ffsheet's listing, so file n is thumbnail n.
        ASSERT_EQ(files.size(), static_cast<size_t>(kBlocks));
        char sheetName[64];
        std::snprintf(sheetName, sizeof sheetName, "Thumbnails%06d_20261214_010000.bmp", camera);
        const Bmp sheet = ReadBmp(session + sheetName);
        ASSERT_EQ(sheet.width, perRow * tw);
        for (int n = 0; n < kBlocks; ++n) {
            int rows = 0, cols = 0;
            const std::vector<uint8_t> maxpixel = MaxPixel(session + files[static_cast<size_t>(n)], rows, cols);
            const int top = (n / perRow) * (th + 20) + 40, left = (n % perRow) * tw;
            auto thumb = [&](int i, int j) { return sheet.pixels[static_cast<size_t>(top + i) * sheet.width + left + j]; };
            bool same = true;
            std::vector<uint8_t> values;
            for (int i = 0; i < th; ++i) {
                for (int j = 0; j < tw; ++j) {
                    uint8_t v = 0;
                    for (int r = 0; r < kDecimation; ++r)
                        for (int c = 0; c < kDecimation; ++c)
                            v = std::max(v, maxpixel[static_cast<size_t>(i * kDecimation + r) * cols + j * kDecimation + c]);
                    // Each thumbnail's last column is expected to be 0 on the sheet, so that
                    // column is kept out of the median sample.
                    same = same && thumb(i, j) == (j == tw - 1 ? 0 : v);
                    if (j < tw - 1) values.push_back(thumb(i, j));
                }
            }
            EXPECT_TRUE(same) << files[static_cast<size_t>(n)];
            // The median of the thumbnail's pixels serves as its background level; nth_element
            // only orders enough to place that value.
            std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
            const int median = values[values.size() / 2];

            // The bright meteors whose brightest frame falls in this block.
            for (const auto& m : truth) {
                // Only this camera's meteors whose peak level is at least 80 are checked.
                if (m.camera != camera || m.peakLevel < 80) continue;
                int peak = 0;
                for (int k = 1; k < m.frames; ++k)
                    if (m.LevelAt(k) > m.LevelAt(peak)) peak = k;
                // This converts the peak's offset from the block start into a frame index,
                // rounded. A peak 600 ms in gives 15 and is checked in this block; one 1300 ms in
                // gives floor(33.0) = 33 and belongs to a later block.
                const double f = std::floor((m.UnixMsAt(peak) - static_cast<double>(blockStart[static_cast<size_t>(n)])) /
                                                1000.0 * kRate +
                                            0.5);
                if (f < 0 || f >= kFrames) continue;
                // A thumbnail pixel is the maximum over its 2 x 2 source pixels, so the meteor's
                // pixel shows in thumbnail pixel (row / 2, col / 2).
                const int i = static_cast<int>(std::lround(m.RowAt(peak))) / kDecimation;
                const int j = static_cast<int>(std::lround(m.ColAt(peak))) / kDecimation;
                // Positions past the thumbnail, or on its zeroed last column, cannot show the
                // meteor.
                if (i >= th || j >= tw - 1) continue;
                EXPECT_GE(thumb(i, j), std::min(255, median + 30))
                    << files[static_cast<size_t>(n)] << ": meteor at " << m.ColAt(peak) << ", " << m.RowAt(peak);
                ++meteorsSeen;
            }
        }
    }
    // At least three checked meteors keep the test from passing with no meteor in any block.
    EXPECT_GE(meteorsSeen, 3) << "the night should show meteors";
}
