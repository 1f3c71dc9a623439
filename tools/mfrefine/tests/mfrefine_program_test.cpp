// mfrefine run as a child on FF files of synthetic streaks: the refined points and rates against
// the truth, runs that repeat, tracks left out or kept as read, and its failures.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "common/text/format.h"
#include "tests/support/files.h"
#include "tools/mfrefine/tests/refine_night.h"

using common::detections::FTPMeteorRecord;

namespace streaktest {
namespace {

using common::text::Format;

// A line of 90 dashes: the separator the radiant association file is expected to hold around its
// track lines.
const std::string kDashes(90, '-');

// The track of a plan with its first point on a second field and its last on a first one.
FTPMeteorRecord TrimmedTrack(const StreakPlan& plan, const std::string& ffName, double rowOffset, double colOffset) {
    FTPMeteorRecord r = StreakTrack(plan, ffName, "CAL_000123_20261214_030000_000.txt", rowOffset, colOffset, 0.4);
    // Moves every point one slot down, which drops point 0; the loop runs upward from slot 1, so
    // each source is read before it is overwritten.
    for (int32_t k = 1; k < r.segments; ++k) {
        r.frame[k - 1] = r.frame[k];
        r.row[k - 1] = r.row[k];
        r.column[k - 1] = r.column[k];
    }
    r.segments -= 1;  // starts at firstFrame + 0.5 and ends on a first field
    return r;
}

// Drops the third line when there is one and rejoins the rest with \n, so two refined files can be
// compared apart from that line.
std::string WithoutLine3(const std::string& text) {
    std::vector<std::string> lines = test_support::Lines(text);
    if (lines.size() > 2) lines.erase(lines.begin() + 2);
    std::string joined;
    for (const std::string& line : lines) joined += line + "\n";
    return joined;
}

TEST(MfrefineProgramTest, RefinedPointsAndRatesMatchTheTruthAndRunsRepeat) {
    RefineNight night;
    StreakPlan down;  // down and to the right, 6.7 px per frame
    StreakPlan up;
    // The second streak moves up and to the left, so its row rate is negative; the sign check on
    // pixelsPerFrame below relies on this.
    up.startRow = 190.0;
    up.startCol = 260.0;
    up.rowRate = -110.0;
    up.colRate = -60.0;
    up.firstFrame = 30;
    up.frameCount = 14;
    up.seed = 11;
    const std::string downName = StreakFFName(down, 5), upName = StreakFFName(up, 16);
    // An empty string back means the FF file was written.
    ASSERT_EQ(WriteStreakFF(down, night.FFFolder(), downName), "");
    ASSERT_EQ(WriteStreakFF(up, night.FFFolder(), upName), "");
    // One full track and one trimmed track, so the run has to find field pairs that do not start
    // at point 0.
    const std::string input = night.WriteDetectionFile(
        {StreakTrack(down, downName, "CAL_000123_20261214_030000_000.txt", 1.5, -1.2, 0.4),
         TrimmedTrack(up, upName, -1.3, 1.5)});

    const test_support::ChildResult run = night.Run({input});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("Meteor Station Refinement via MF  2.30"), std::string::npos);
    // Both passes report once per track, so each kind of line appears twice for the two tracks.
    EXPECT_EQ(test_support::CountOf(run.output, "PSO1:  TRT="), 2) << run.output;
    EXPECT_EQ(test_support::CountOf(run.output, "PSO2:  TRT="), 2) << run.output;
    EXPECT_NE(run.output.find("\n Working on 2 of 2 \n"), std::string::npos);

    const std::string refinedPath = night.Root() + "FTPdetectinfo_testR.txt";
    int32_t count = -1;
    // count is read from the refined file itself and must agree with the number of tracks read
    // back.
    const std::vector<FTPMeteorRecord> tracks = station_maker::ReadDetectionFile(refinedPath, &count);
    ASSERT_EQ(count, 2);
    ASSERT_EQ(tracks.size(), 2u);
    const StreakPlan* plans[] = {&down, &up};
    for (size_t t = 0; t < 2; ++t) {
        const StreakPlan& plan = *plans[t];
        const FTPMeteorRecord& r = tracks[t];
        for (int32_t k = 0; k < r.segments; ++k) {
            double row = 0, col = 0;
            // TruthAt gives the plan's true position at a point's frame, which can be a half
            // frame; every refined point must lie within 0.3 px of it.
            TruthAt(plan, r.frame[k], row, col);
            EXPECT_NEAR(r.row[k], row, 0.3) << "track " << t << " point " << k;
            EXPECT_NEAR(r.column[k], col, 0.3) << "track " << t << " point " << k;
        }
        const int32_t last = r.segments - 1;
        // Rates taken from the first and last points, over the elapsed frames converted to seconds
        // with the plan's frame rate, must be within 2% of the planned rates.
        const double seconds = (r.frame[last] - r.frame[0]) / plan.frameRate;
        EXPECT_NEAR((r.row[last] - r.row[0]) / seconds, plan.rowRate, 0.02 * std::fabs(plan.rowRate)) << t;
        EXPECT_NEAR((r.column[last] - r.column[0]) / seconds, plan.colRate, 0.02 * std::fabs(plan.colRate)) << t;
        // pixelsPerFrame holds the speed per frame as its magnitude, and its sign is negative
        // exactly when the row rate is not positive: positive for the down track, negative for the
        // up track.
        const double speed = std::hypot(plan.rowRate, plan.colRate) / plan.frameRate;
        EXPECT_NEAR(std::fabs(r.pixelsPerFrame), speed, 0.02 * speed) << t;
        EXPECT_EQ(r.pixelsPerFrame < 0, plan.rowRate <= 0) << t;
        // The spot's light is measured again on each point's own field: far above the
        // detector's placeholder of 100.
        for (int32_t k = 0; k < r.segments; ++k) EXPECT_GT(r.intensity[k], 200) << t << " " << k;
    }

    // No CAL file: sky coordinates as read, magnitude 9.9, sporadic.
    EXPECT_EQ(test_support::ReadAll(night.FFFolder() + "RadiantAssocRefined.txt"),
              night.FFFolder() + "\r\n" + kDashes + "\r\n" + "12/14/2026  03:30:05.000  spo  123  +9.9\r\n" +
                  "12/14/2026  03:30:16.000  spo  123  +9.9\r\n" + kDashes +
                  "\r\nShower   Count\r\n-------  -----\r\nUnknown      2\r\n");

    // A second run on the same input must produce the same refined file in every line except the
    // third.
    const std::string first = test_support::ReadAll(refinedPath);
    const test_support::ChildResult again = night.Run({input});
    ASSERT_EQ(again.exitCode, 0) << again.output;
    EXPECT_EQ(WithoutLine3(test_support::ReadAll(refinedPath)), WithoutLine3(first));
}

TEST(MfrefineProgramTest, TracksUnderTwoFieldPairsKeepTheirPointsAndStillCount) {
    RefineNight night;
    StreakPlan plan;
    plan.frameCount = 2;
    const std::string name = StreakFFName(plan, 7);
    ASSERT_EQ(WriteStreakFF(plan, night.FFFolder(), name), "");
    FTPMeteorRecord short3 = StreakTrack(plan, name, "CAL_000123_20261214_030000_000.txt", 1.0, 1.0, 0.0);
    short3.segments = 3;  // .0, .5, .0: one pair
    // Intensities of 50, 51 and 52 let the test tell points kept as read from points whose light
    // was measured again.
    for (int32_t k = 0; k < 3; ++k) short3.intensity[k] = 50 + k;
    FTPMeteorRecord single = short3;
    single.segments = 1;
    const std::string input = night.WriteDetectionFile({short3, single});

    const test_support::ChildResult run = night.Run({input});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    // No PSO1 line appears, so neither track is searched; yet both are written, and both are
    // counted as Unknown in the association file.
    EXPECT_EQ(test_support::CountOf(run.output, "PSO1:  "), 0);
    const std::vector<FTPMeteorRecord> tracks = station_maker::ReadDetectionFile(night.Root() + "FTPdetectinfo_testR.txt");
    ASSERT_EQ(tracks.size(), 2u);
    for (int32_t k = 0; k < 3; ++k) {
        // Positions must be kept to 0.01 px and intensities exactly.
        EXPECT_NEAR(tracks[0].row[k], short3.row[k], 0.01);
        EXPECT_NEAR(tracks[0].column[k], short3.column[k], 0.01);
        EXPECT_EQ(tracks[0].intensity[k], 50 + k);
    }
    EXPECT_EQ(tracks[1].segments, 1);
    EXPECT_NE(test_support::ReadAll(night.FFFolder() + "RadiantAssocRefined.txt").find("Unknown      2\r\n"),
              std::string::npos);
}

TEST(MfrefineProgramTest, EveryTrackDroppedStillWritesAnEmptyRefinedFile) {
    RefineNight night;
    StreakPlan plan;
    // This FF file is never written, so the track has nothing to be refined from.
    FTPMeteorRecord missing = StreakTrack(plan, StreakFFName(plan, 1), "CAL_000123_20261214_030000_000.txt", 0, 0, 0);
    FTPMeteorRecord damaged = StreakTrack(plan, StreakFFName(plan, 2), "CAL_000123_20261214_030000_000.txt", 0, 0, 0);
    // This one exists but holds text rather than an FF image; both tracks end up dropped.
    test_support::WriteAll(night.FFFolder() + damaged.ffName, "not an FF file");
    const std::string input = night.WriteDetectionFile({missing, damaged}, "FTPdetectinfo_dropped.txt");

    const test_support::ChildResult run = night.Run({input});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const std::string refined = test_support::ReadAll(night.Root() + "FTPdetectinfo_droppedR.txt");
    // Only the header remains: the 21 characters of the count line plus CRLF make up the 23
    // compared.
    EXPECT_EQ(refined.substr(0, 23), "Meteor Count = 000000\r\n");
    EXPECT_EQ(station_maker::ReadDetectionFile(night.Root() + "FTPdetectinfo_droppedR.txt").size(), 0u);
    // The association file still has its folder line and two separator lines with nothing between
    // them, and it ends with a count of 0.
    EXPECT_EQ(test_support::ReadAll(night.FFFolder() + "RadiantAssocRefined.txt"),
              night.FFFolder() + "\r\n" + kDashes + "\r\n" + kDashes +
                  "\r\nShower   Count\r\n-------  -----\r\nUnknown      0\r\n");
    EXPECT_NE(run.output.find("\n Done with processing \n"), std::string::npos);
}

TEST(MfrefineProgramTest, FailuresEndWithTheirCodeAndMessage) {
    // Each case gives the two settings texts (nullptr for none; "zero", "flag", or anything else
    // for good ones), whether a detection file and an FF folder exist, and the exit code and
    // message expected.
    struct Case {
        const char* name;
        const char* pass1;  // settings text, nullptr: no file
        const char* pass2;
        bool detectionFile;
        bool ffFolder;
        int exitCode;
        const char* message;
    } cases[] = {
        {"no pass-1 settings", nullptr, "ok", true, true, 1,
         " Cannot open PSO_MatchedFilter_Pass1_Config.txt for reading \n"},
        {"no particles", "zero", "ok", true, true, 1, " Cannot open PSO_MatchedFilter_Pass1_Config.txt for reading \n"},
        {"boundary flag 2", "ok", "flag", true, true, 1,
         " Cannot open PSO_MatchedFilter_Pass2_Config.txt for reading \n"},
        {"no detection file", "ok", "ok", false, true, 1, " Cannot open FTP detection log file "},
        {"no FF folder for the association list", "ok", "ok", true, false, 2,
         " Cannot open FTP radiant association file "},
    };
    // A particle count of zero fails with the same message as a missing pass-1 file; a missing FF
    // folder ends with code 2, and every other failure with 1.
    for (const Case& c : cases) {
        RefineNight night;
        auto settings = [&](const char* which) -> std::string {
            const std::string ok = PassConfigText(5, 5);
            if (std::string(which) == "zero") return PassConfigText(0, 5);
            if (std::string(which) == "flag") {
                std::string text = ok;
                // Replaces the 17 characters of "Boundary flag = 0" with flag 2; the find must
                // succeed, so PassConfigText has to contain that exact text.
                text.replace(text.find("Boundary flag = 0"), 17, "Boundary flag = 2");
                return text;
            }
            return ok;
        };
        // Any pass-1 file already present is removed first, so the nullptr case really has none.
        std::filesystem::remove(night.Root() + "PSO_MatchedFilter_Pass1_Config.txt");
        if (c.pass1) test_support::WriteAll(night.Root() + "PSO_MatchedFilter_Pass1_Config.txt", settings(c.pass1));
        test_support::WriteAll(night.Root() + "PSO_MatchedFilter_Pass2_Config.txt", settings(c.pass2));
        std::string input = night.Root() + "FTPdetectinfo_none.txt";
        // Without a detection file, the run gets a path that is never written; otherwise it gets a
        // file with no tracks.
        if (c.detectionFile) input = night.WriteDetectionFile({});
        // Without the FF folder, the run is expected to fail at the association file, with code 2.
        if (!c.ffFolder) std::filesystem::remove_all(night.FFFolder());
        const test_support::ChildResult run = night.Run({input});
        EXPECT_EQ(run.exitCode, c.exitCode) << c.name << "\n" << run.output;
        EXPECT_NE(run.output.find(c.message), std::string::npos) << c.name << "\n" << run.output;
    }
}

}  // namespace
}  // namespace streaktest
