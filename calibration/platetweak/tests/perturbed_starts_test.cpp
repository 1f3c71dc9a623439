// platetweak from previous calibrations disturbed as a camera knocked or a CAL file of another
// night would be: the centre moved 0.15, 0.3 or 0.45 degrees north, south, east or west, the
// model turned by 0.5 degrees either way and scaled by 0.5 %. Whatever the start, a run that says
// "calibrated" (summary flag 0, exit 0) must have written a plate within a pixel of the sky's
// own over the central 80 % of the frame; the near starts must still calibrate. A catalog of
// another sky pairs only at random: with a minimum of 10 stars it must not calibrate either.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>

#include "calibration/platetweak/tests/platetweak_fixture.h"
#include "common/station/camera_sites.h"
#include "platform/grabbers/sky/sky_stars.h"
#include "tests/support/child.h"
#include "tests/support/temp_folder.h"

using common::cal::CALrecord;
using common::cal::ReadCALfile;
using common::station::CameraSiteRecord;

using namespace platetweak_test;

namespace {

struct Start {
    Disturbance disturbance;
    int minStars = 50;
    bool otherSky = false;  // the catalog of another sky in the working folder
};

struct Outcome {
    int code = -1;
    std::string flag;    // the summary's flag
    bool wroteCal = false;
    double worstPx = 0.0;  // of the written plate against the sky's
    std::string output;
};

std::string Describe(const Start& s) {
    char text[160];
    std::snprintf(text, sizeof text, "north %.2f east %.2f turn %+.1f scale %.3f min %d%s", s.disturbance.northDeg,
                  s.disturbance.eastDeg, s.disturbance.rotDeg, s.disturbance.scale, s.minStars,
                  s.otherSky ? " (catalog of another sky)" : "");
    return text;
}

// The starts of the grid: every shift in every direction, with both turns, all scaled.
std::vector<Start> Grid(const std::vector<double>& shifts) {
    std::vector<Start> starts;
    for (double shift : shifts)
        for (int direction = 0; direction < 4; ++direction)
            for (double turn : {0.5, -0.5}) {
                Start s;
                s.disturbance.northDeg = direction == 0 ? shift : direction == 1 ? -shift : 0.0;
                s.disturbance.eastDeg = direction == 2 ? shift : direction == 3 ? -shift : 0.0;
                s.disturbance.rotDeg = turn;
                s.disturbance.scale = 1.005;
                starts.push_back(s);
            }
    return starts;
}

class PerturbedStarts : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        temp_ = new test_support::TempFolder("platetweak_starts");
        root_ = new fs::path(temp_->Path());
        fs::create_directories(*root_ / "other");
        std::string error;
        ff_ = new std::string(sky::RenderSkyFFfile(Config(), 0, kStart, root_->string() + "/", &error));
        ASSERT_FALSE(ff_->empty()) << error;
        ASSERT_TRUE(sky::WriteSkyCatalog((*root_ / "STARS8TH_VBVRI.txt").string(), 5, 0.8, &error)) << error;
        ASSERT_TRUE(sky::WriteSkyCatalog((*root_ / "other" / "STARS8TH_VBVRI.txt").string(), 77, 0.8, &error)) << error;
    }
    static void TearDownTestSuite() {
        delete root_;
        delete temp_;
        delete ff_;
    }

    // Runs platetweak from every start, two at a time, each in a folder of its own.
    std::vector<Outcome> RunAll(const std::vector<Start>& starts) {
        const std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::vector<Outcome> outcomes(starts.size());
        std::vector<fs::path> folders;
        std::vector<std::unique_ptr<test_support::Child>> running(starts.size());
        auto finish = [&](size_t i) {
            auto result = running[i]->Wait(600.0);
            ASSERT_TRUE(result) << Describe(starts[i]);
            Outcome& o = outcomes[i];
            o.code = result->exitCode;
            o.output = result->output;
            auto fields = LastCameraLine(folders[i] / "ff" / "NudgeCalUpdate.log");
            if (fields.size() >= 3) o.flag = fields[2];
            const fs::path written = folders[i] / "cal" / kNewCal;
            o.wroteCal = fs::exists(written);
            if (o.wroteCal) {
                auto cal = std::make_unique<CALrecord>();
                CameraSiteRecord site;
                ReadCALfile(written.string(), *cal, site);
                o.worstPx = caltest::WorstPixelError(*cal, TruthAtTheBlock());
            }
            running[i].reset();
        };
        for (size_t i = 0; i < starts.size(); ++i) {
            folders.push_back(*root_ / (test + "_" + std::to_string(i)));
            fs::remove_all(folders[i]);
            fs::create_directories(folders[i] / "ff");
            fs::create_directories(folders[i] / "cal");
            fs::create_hard_link(*ff_, folders[i] / "ff" / kFFname);
            WriteCal(folders[i] / "cal", kStart - 3 * kDay, starts[i].disturbance);
            if (i >= 2) finish(i - 2);
            test_support::ChildOptions options;
            options.env["QT_QPA_PLATFORM"] = "offscreen";
            options.env["ORVI_FATAL_PAUSE_SCALE"] = "0";
            options.workingFolder = starts[i].otherSky ? (*root_ / "other").string() : root_->string();
            options.limitSeconds = 600.0;
            running[i] = std::make_unique<test_support::Child>();
            EXPECT_TRUE(running[i]->Start({std::string(ORVI_BIN_DIR) + "/platetweak", std::to_string(starts[i].minStars),
                                           "2.0", (folders[i] / "cal").string(),
                                           (folders[i] / "ff" / kFFname).string(), "0", "0", "0"},
                                          options));
        }
        for (size_t i = starts.size() >= 2 ? starts.size() - 2 : 0; i < starts.size(); ++i) finish(i);
        for (const fs::path& f : folders) fs::remove_all(f);
        return outcomes;
    }

    // A run that says calibrated wrote a plate within a pixel; one that does not wrote none.
    static void ExpectHonest(const Start& start, const Outcome& o) {
        SCOPED_TRACE(Describe(start));
        std::printf("%-60s exit %d flag %s %s %.2f px\n", Describe(start).c_str(), o.code, o.flag.c_str(),
                    o.wroteCal ? "wrote" : "no CAL", o.worstPx);
        if (o.code == 0) {
            EXPECT_EQ(o.flag, "0");
            ASSERT_TRUE(o.wroteCal);
            EXPECT_LT(o.worstPx, 1.0) << o.output;
        } else {
            EXPECT_EQ(o.code, 1) << o.output;
            EXPECT_EQ(o.flag, "1");
            EXPECT_FALSE(o.wroteCal);
        }
    }

    static test_support::TempFolder* temp_;
    static fs::path* root_;
    static std::string* ff_;
};

test_support::TempFolder* PerturbedStarts::temp_ = nullptr;
fs::path* PerturbedStarts::root_ = nullptr;
std::string* PerturbedStarts::ff_ = nullptr;

}  // namespace

// Ten stars fit the ten terms of a cubic exactly: random pairs must not pass for a calibration.
TEST_F(PerturbedStarts, ACatalogOfAnotherSkyNeverCalibratesEvenWithAMinimumOfTen) {
    std::vector<Start> starts = {Start{{}, 10, true}, Start{{}, 50, true}};
    auto outcomes = RunAll(starts);
    for (size_t i = 0; i < starts.size(); ++i) {
        ExpectHonest(starts[i], outcomes[i]);
        EXPECT_EQ(outcomes[i].code, 1) << Describe(starts[i]) << outcomes[i].output;
    }
}

// The whole grid: 0.15, 0.3 and 0.45 degrees in four directions, turned both ways (25 runs, two
// at a time, about half a second each).
TEST_F(PerturbedStarts, NoStartOfTheGridEndsCalibratedWithAWrongPlateAndTheNearOnesCalibrate) {
    std::vector<Start> starts = Grid({0.15, 0.3, 0.45});
    starts.push_back(Start{});  // undisturbed
    auto outcomes = RunAll(starts);
    for (size_t i = 0; i < starts.size(); ++i) {
        ExpectHonest(starts[i], outcomes[i]);
        const bool near = std::fabs(starts[i].disturbance.northDeg) + std::fabs(starts[i].disturbance.eastDeg) < 0.2;
        if (near) {
            EXPECT_EQ(outcomes[i].code, 0) << Describe(starts[i]) << outcomes[i].output;
        }
    }
}
