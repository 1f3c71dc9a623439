// The band trackvet draws about a track, on the stand-in detector's own detections of meteors in
// every direction: the band must lie along the streak, centred on every measured point.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>

#include "lib/confirmation/line_mask.h"
#include "lib/confirmation/night_file.h"
#include "confirmation/trackvet/tests/night_fixture.h"
#include "platform/grabbers/sky/sky_truth_log.h"
#include "tests/support/child.h"

using common::detections::FTPMeteorRecord;

using nightfixture::Night;

namespace {

struct Streak {
    double startCol, startRow, endCol, endRow;
};

// Meteors running down and up, shallow and steep, left and right, one after another in one block.
const Streak kStreaks[] = {
    {100.0, 100.0, 300.0, 200.0},  // down to the right, shallow
    {100.0, 400.0, 300.0, 300.0},  // up to the right, shallow
    {500.0, 80.0, 450.0, 380.0},   // down to the left, steep
    {200.0, 300.0, 260.0, 100.0},  // up to the right, steep
};
constexpr int kMeteorFrames = 12;

}  // namespace

TEST(TrackvetBand, CoversTheStreakOfEveryStandInDetection) {
    Night night;
    const std::string truthLog = night.Root() + "SkyTruth.txt";
    const int second = 0;
    const int64_t blockMs =
        static_cast<int64_t>(std::llround((nightfixture::FFJulianDate(second) - 2440587.5) * 86400000.0));
    // The truth log the stand-in reads, and an FF file that shows the same meteors.
    std::vector<FTPMeteorRecord> drawn;
    for (size_t i = 0; i < std::size(kStreaks); ++i) {
        grabbers::sky::SkyMeteorTruth m;
        const int firstFrame = 5 + 14 * static_cast<int>(i);
        m.startUnixMs = blockMs + static_cast<int64_t>(firstFrame * 1000.0 / nightfixture::kRate);
        m.camera = 101;
        m.frames = kMeteorFrames;
        m.frameRate = nightfixture::kRate;
        m.startCol = kStreaks[i].startCol, m.startRow = kStreaks[i].startRow;
        m.endCol = kStreaks[i].endCol, m.endRow = kStreaks[i].endRow;
        m.peakLevel = 180;
        std::string error;
        ASSERT_TRUE(grabbers::sky::AppendSkyTruth(truthLog, m, &error)) << error;
        FTPMeteorRecord r;
        r.segments = kMeteorFrames;
        for (int k = 0; k < kMeteorFrames; ++k) {
            r.frame[k] = firstFrame + k;
            r.column[k] = m.ColAt(k);
            r.row[k] = m.RowAt(k);
        }
        drawn.push_back(r);
    }
    const std::string ffName = nightfixture::FFName(101, second);
    night.WriteFF(ffName, 101, drawn);

    // The stand-in's detections, in a detection file of the night.
    const std::string detections = night.WriteDetections({});
    test_support::ChildOptions options;
    options.env = {{"ORVI_SKY_TRUTH_LOG", truthLog},
                   {"ORVI_SPOTTER_CALLLOG", night.Root() + "calls.txt"},
                   {"ORVI_SPOTTER_SETTINGS", night.Root() + "none.txt"}};
    const test_support::ChildResult run = test_support::RunChild(
        {test_support::SuiteProgram("spotter"), night.FFFolder() + ffName, detections}, options);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    // The count line is the file's owner's to write, as a night's merge does.
    std::string text = nightfixture::ReadFile(detections);
    char count[32];
    std::snprintf(count, sizeof count, "Meteor Count = %06zu", std::size(kStreaks));
    text.replace(0, 21, count);
    nightfixture::WriteFile(detections, text);

    confirmation::NightFile file;
    ASSERT_TRUE(file.Open(detections));
    FTPMeteorRecord track;
    double jd = 0.0;
    size_t tracks = 0;
    while (file.Next(track, jd)) {
        SCOPED_TRACE(tracks);
        ASSERT_LT(tracks, std::size(kStreaks));
        const Streak& s = kStreaks[tracks++];
        ASSERT_GE(track.segments, 2);
        const int last = track.segments - 1;
        const confirmation::TrackLineMask mask = confirmation::BuildTrackLineMask(
            track.rho, track.phi, static_cast<int32_t>(track.row[0]), static_cast<int32_t>(track.column[0]),
            static_cast<int32_t>(track.row[last]), static_cast<int32_t>(track.column[last]), nightfixture::kRows,
            nightfixture::kCols);
        ASSERT_FALSE(mask.bandIndex.empty());
        // The band's middle along each row (a steep line) or column (a shallow one).
        const bool steep = std::fabs(s.endRow - s.startRow) > std::fabs(s.endCol - s.startCol);
        auto middleAt = [&](int32_t along) {
            int32_t low = INT32_MAX, high = INT32_MIN;
            for (size_t p = 0; p < mask.bandIndex.size(); ++p) {
                if ((steep ? mask.bandRows[p] : mask.bandCols[p]) != along) continue;
                const int32_t across = steep ? mask.bandCols[p] : mask.bandRows[p];
                low = std::min(low, across);
                high = std::max(high, across);
            }
            return low > high ? -1000.0 : (low + high) / 2.0;
        };
        // Every measured point, and the streak's two ends, on the band's middle line.
        std::vector<std::pair<double, double>> points{{s.startCol, s.startRow}, {s.endCol, s.endRow}};
        for (int k = 0; k < track.segments; ++k) points.emplace_back(track.column[k], track.row[k]);
        for (const auto& [col, row] : points) {
            const double along = steep ? row : col, across = steep ? col : row;
            EXPECT_NEAR(middleAt(static_cast<int32_t>(std::lround(along))), across, 2.0)
                << "point col " << col << " row " << row << ", rho " << track.rho << " phi " << track.phi;
        }
    }
    EXPECT_EQ(tracks, std::size(kStreaks));
}
