// platetweak from previous calibrations disturbed as a camera knocked or a CAL file of another
// night would be: the centre moved 0.15, 0.3 or 0.45 degrees north, south, east or west, the
// model turned by 0.5 degrees either way and scaled by 0.5 %; and under clouds that hide a
// third, a half or two thirds of the sky. Whatever the start and the sky, a run that says
// "calibrated" (summary flag 0, exit 0) must have written a plate within a pixel of the sky's
// own everywhere in the frame; the near starts must still calibrate. A catalog of another sky
// pairs only at random: with a minimum of 10 stars it must not calibrate either.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#include "calibration/platetweak/tests/platetweak_fixture.h"
#include "common/station/camera_sites.h"
#include "platform/grabbers/sky/sky_stars.h"
#include "tests/support/child.h"
#include "tests/support/files.h"
#include "tests/support/temp_folder.h"

using common::cal::CALrecord;
using common::cal::ReadCALfile;
using common::station::CameraSiteRecord;

using namespace platetweak_test;

namespace {

// A bank of cloud over part of the sky: what it covers reads, in every plane of the FF file, the
// plane's median, as a uniform cloud would leave it. A soft edge fades over kSoftEdgePixels.
struct Cloud {
    enum class Side { None, Left, Top, Corner };
    Side side = Side::None;
    double fraction = 0.0;  // of the width (left), the height (top), or of both (a top left corner)
    bool soft = false;
};

constexpr double kSoftEdgePixels = 40.0;

std::string Describe(const Cloud& c) {
    if (c.side == Cloud::Side::None) return "clear";
    static const char* const sides[] = {"", "left", "top", "top left corner"};
    char text[80];
    std::snprintf(text, sizeof text, "%s %.2f %s", sides[static_cast<int>(c.side)], c.fraction, c.soft ? "soft" : "hard");
    return text;
}

// How much of the cloud a pixel lies under: 1 inside, 0 outside, a ramp across a soft edge.
double CloudCover(const Cloud& c, int col, int row, int cols, int rows) {
    auto under = [&](double inside) {  // inside: pixels from the edge into the cloud
        return c.soft ? std::clamp(inside / kSoftEdgePixels + 0.5, 0.0, 1.0) : inside > 0.0 ? 1.0 : 0.0;
    };
    const double left = under(c.fraction * cols - col), top = under(c.fraction * rows - row);
    switch (c.side) {
    case Cloud::Side::Left: return left;
    case Cloud::Side::Top: return top;
    case Cloud::Side::Corner: return std::min(left, top);
    default: return 0.0;
    }
}

// Draws the cloud over the four planes of the FF file at `path`.
void DrawCloud(const fs::path& path, const Cloud& c) {
    std::string bytes = test_support::ReadAll(path);
    int32_t rows = 0, cols = 0;
    std::memcpy(&rows, bytes.data() + 4, 4);
    std::memcpy(&cols, bytes.data() + 8, 4);
    const size_t plane = static_cast<size_t>(rows) * static_cast<size_t>(cols);
    ASSERT_EQ(bytes.size(), 36 + 4 * plane) << path;
    for (size_t p = 0; p < 4; ++p) {
        char* pixels = bytes.data() + 36 + p * plane;
        std::vector<uint8_t> sorted(pixels, pixels + plane);
        std::nth_element(sorted.begin(), sorted.begin() + static_cast<std::ptrdiff_t>(plane / 2), sorted.end());
        const double median = sorted[plane / 2];
        for (int row = 0; row < rows; ++row)
            for (int col = 0; col < cols; ++col) {
                const double w = CloudCover(c, col, row, cols, rows);
                uint8_t& v = reinterpret_cast<uint8_t&>(pixels[static_cast<size_t>(row) * cols + col]);
                v = static_cast<uint8_t>(std::lround(w * median + (1.0 - w) * v));
            }
    }
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

struct Start {
    Disturbance disturbance;
    int minStars = 50;
    bool otherSky = false;  // the catalog of another sky in the working folder
    Cloud cloud;
};

struct Outcome {
    int code = -1;
    std::string flag;    // the summary's flag
    bool wroteCal = false;
    double worstPx = 0.0;  // of the written plate against the sky's
    std::string output;
};

std::string Describe(const Start& s) {
    char text[200];
    std::snprintf(text, sizeof text, "north %.2f east %.2f turn %+.1f scale %.3f min %d, %s sky%s",
                  s.disturbance.northDeg, s.disturbance.eastDeg, s.disturbance.rotDeg, s.disturbance.scale,
                  s.minStars, Describe(s.cloud).c_str(), s.otherSky ? " (catalog of another sky)" : "");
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
                o.worstPx = caltest::WorstPixelError(*cal, TruthAtTheBlock(), 0.0);  // edge to edge
            }
            running[i].reset();
        };
        for (size_t i = 0; i < starts.size(); ++i) {
            folders.push_back(*root_ / (test + "_" + std::to_string(i)));
            fs::remove_all(folders[i]);
            fs::create_directories(folders[i] / "ff");
            fs::create_directories(folders[i] / "cal");
            fs::create_hard_link(CloudedFF(starts[i].cloud), folders[i] / "ff" / kFFname);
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

    // The block under the cloud, made once per cloud.
    static fs::path CloudedFF(const Cloud& cloud) {
        if (cloud.side == Cloud::Side::None) return *ff_;
        std::string name = "ff_" + Describe(cloud) + ".bin";
        for (char& c : name)
            if (c == ' ') c = '_';
        const fs::path path = *root_ / name;
        if (!fs::exists(path)) {
            fs::copy_file(*ff_, path);
            DrawCloud(path, cloud);
        }
        return path;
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
    std::vector<Start> starts = {Start{{}, 10, true, {}}, Start{{}, 50, true, {}}};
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

// Clouds over a third, a half and two thirds of the sky, from the left, from the top and over a
// corner, with hard and soft edges. A cubic fitted to the stars that show is right where they
// are and may be many pixels wrong under the cloud; such a plate must never be called
// calibrated. The undisturbed start still calibrates under a third and a half of cloud (the
// plate then keeps the previous calibration's shape where the stars do not reach), and so do
// near starts under half a sky.
TEST_F(PerturbedStarts, CloudedSkiesNeverEndCalibratedWithAWrongPlate) {
    std::vector<Start> starts;
    for (Cloud::Side side : {Cloud::Side::Left, Cloud::Side::Top, Cloud::Side::Corner})
        for (double fraction : {1.0 / 3.0, 0.5, 2.0 / 3.0})
            for (bool soft : {false, true}) {
                const Cloud cloud{side, fraction, soft};
                Start undisturbed;
                undisturbed.cloud = cloud;
                starts.push_back(undisturbed);
                Start near = undisturbed;
                near.disturbance = {0.15, 0.0, 0.5, 1.005};
                starts.push_back(near);
            }
    auto outcomes = RunAll(starts);
    for (size_t i = 0; i < starts.size(); ++i) {
        ExpectHonest(starts[i], outcomes[i]);
        const Start& s = starts[i];
        const bool undisturbed = s.disturbance.northDeg == 0.0;
        if ((undisturbed && s.cloud.fraction < 0.6) || (s.cloud.fraction == 0.5 && s.cloud.side != Cloud::Side::Corner)) {
            EXPECT_EQ(outcomes[i].code, 0) << Describe(s) << outcomes[i].output;
        }
    }
}
