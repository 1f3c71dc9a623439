// platetweak from previous calibrations disturbed as a camera knocked or a CAL file of another
// night would be: the centre moved 0.15, 0.3 or 0.45 degrees north, south, east or west, the
// model turned by 0.5 degrees either way and scaled by 0.5 %; and under clouds that hide a
// third, a half or two thirds of the sky, also on other skies with a lens changed since the
// previous calibration, or with a start off by tenths of a degree, turned and scaled, or nudged
// most of the way back by the operator. Whatever the start and the sky, a run that says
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
// plane's median, as a uniform cloud would leave it. A soft edge fades over edgePixels, centred
// on the fraction.
struct Cloud {
    enum class Side { None, Left, Top, Corner, Patches };
    Side side = Side::None;
    double fraction = 0.0;  // of the width (left), the height (top), or of both (a top left corner)
    double edgePixels = 0.0;  // 0: a hard edge
    int patches = 0;          // which of kPatches (Side::Patches)
};

// Patches of cloud that leave about half of the sky clear, in scattered parts: each the union of
// discs over the 640 x 480 frame, with a soft edge.
struct Disc {
    double col, row, radius;
};
struct Patches {
    std::vector<Disc> discs;
    double edgePixels;
};
const Patches kPatches[] = {
    {{{129, 470, 95}, {218, 307, 146}, {521, 171, 189}}, 51.0},
    {{{391, 466, 86}, {105, 78, 188}, {553, 295, 181}}, 48.0},
    {{{208, 139, 119}, {293, 460, 129}, {479, 109, 173}, {539, 316, 90}}, 50.0},
    {{{155, 326, 148}, {566, 73, 183}, {187, 353, 121}, {105, 397, 130}, {226, 404, 64}}, 55.0},
    {{{524, 150, 71}, {350, 209, 107}, {563, 187, 129}, {318, 55, 145}, {574, 267, 145}}, 45.0},
};

constexpr double kSoftEdgePixels = 40.0;

std::string Describe(const Cloud& c) {
    if (c.side == Cloud::Side::None) return "clear";
    char text[80];
    if (c.side == Cloud::Side::Patches) {
        std::snprintf(text, sizeof text, "patches %d soft %.0f px", c.patches, c.edgePixels);
        return text;
    }
    static const char* const sides[] = {"", "left", "top", "top left corner"};
    if (c.edgePixels > 0.0)
        std::snprintf(text, sizeof text, "%s %.2f soft %.0f px", sides[static_cast<int>(c.side)], c.fraction, c.edgePixels);
    else
        std::snprintf(text, sizeof text, "%s %.2f hard", sides[static_cast<int>(c.side)], c.fraction);
    return text;
}

// How much of the cloud a pixel lies under: 1 inside, 0 outside, a ramp across a soft edge.
double CloudCover(const Cloud& c, int col, int row, int cols, int rows) {
    auto under = [&](double inside) {  // inside: pixels from the edge into the cloud
        return c.edgePixels > 0.0 ? std::clamp(inside / c.edgePixels + 0.5, 0.0, 1.0) : inside > 0.0 ? 1.0 : 0.0;
    };
    const double left = under(c.fraction * cols - col), top = under(c.fraction * rows - row);
    double inPatch = -INFINITY;
    if (c.side == Cloud::Side::Patches)
        for (const Disc& d : kPatches[c.patches].discs) inPatch = std::max(inPatch, d.radius - std::hypot(col - d.col, row - d.row));
    switch (c.side) {
    case Cloud::Side::Patches: return under(inPatch);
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

// The skies the camera stands under: the tests' own, and four more with other stars, pointings,
// sites, lenses and noise (the second at azimuth 75, elevation 40 from 52.3 N 4.9 E; the fifth low
// in the north, at elevation 22 from 62 N, with many stars), and five sparse ones with strongly
// distorted lenses (a fifth to two fifths of the stars, distortion 1.2 to 4e-7, elevations 33 to 80).
std::vector<TestSky> Skies() {
    auto sky = [](uint64_t seed, double az, double el, double lat, double lonWest, double distortion, double density,
                  double noise) {
        TestSky s;
        s.config.seed = seed;
        s.config.pointingAzDeg = az;
        s.config.pointingElDeg = el;
        s.config.siteLatitudeDeg = lat;
        s.config.siteLongitudeWestDeg = lonWest;
        s.config.distortion = distortion;
        s.config.starDensity = density;
        s.config.noiseSigma = noise;
        s.site = {lonWest, lat, 0.0};
        return s;
    };
    return {TestSky{}, sky(11, 75.0, 40.0, 52.3, -4.9, 1.2e-7, 0.5, 3.0), sky(23, 200.0, 55.0, 35.1, 106.6, 1.0e-7, 0.6, 2.0),
            sky(37, 320.0, 30.0, -33.9, -151.2, 1.5e-7, 0.5, 3.0), sky(59, 15.0, 22.0, 62.0, -20.0, 1.5e-7, 0.9, 3.0),
            sky(73, 170.0, 80.0, 35.0, 105.0, 4.0e-7, 0.2, 3.0), sky(5, 110.0, 38.0, 51.0, 1.0, 2.0e-7, 0.35, 3.0),
            sky(97, 250.0, 60.0, -31.0, -116.0, 3.0e-7, 0.25, 3.0), sky(211, 75.0, 33.0, 44.0, -8.0, 3.0e-7, 0.25, 3.0),
            sky(523, 140.0, 45.0, 58.0, 95.0, 1.2e-7, 0.4, 3.0)};
}

// The offsets an operator gives platetweak: degrees of RA and Dec added to the start's centre,
// and a turn of the model.
struct Nudge {
    double raDeg = 0.0, decDeg = 0.0, rotDeg = 0.0;
};

struct Start {
    Disturbance disturbance;
    int minStars = 50;
    bool otherSky = false;  // the catalog of another sky in the working folder
    Cloud cloud;
    int sky = 0;            // of Skies()
    double lens = NAN;      // the lens's distortion when the FF file was drawn; NAN: as calibrated
    Nudge nudge = {};       // the operator's offsets on platetweak's command line
    int64_t blockStart = kStart;  // when the FF block starts (UT ms); the previous CAL is of 3 days before
    bool LensChanged() const { return !std::isnan(lens) && lens != Skies()[static_cast<size_t>(sky)].config.distortion; }
    // The sky as the FF file shows it.
    TestSky Seen() const {
        TestSky seen = Skies()[static_cast<size_t>(sky)];
        if (!std::isnan(lens)) seen.config.distortion = lens;
        return seen;
    }
};

struct Outcome {
    int code = -1;
    std::string flag;    // the summary's flag
    bool wroteCal = false;
    double worstPx = 0.0;  // of the written plate against the sky's
    std::string output;
};

std::string Text(double value) {
    char text[40];
    std::snprintf(text, sizeof text, "%.4f", value);
    return text;
}

std::string Describe(const Start& s) {
    char nudge[80] = "";
    if (s.nudge.raDeg != 0.0 || s.nudge.decDeg != 0.0 || s.nudge.rotDeg != 0.0)
        std::snprintf(nudge, sizeof nudge, " nudged %+.2f RA %+.2f Dec %+.1f turn", s.nudge.raDeg, s.nudge.decDeg,
                      s.nudge.rotDeg);
    char hour[40] = "";
    if (s.blockStart != kStart)
        std::snprintf(hour, sizeof hour, " FF at %02d:%02d UT", static_cast<int>(s.blockStart / 3600000 % 24),
                      static_cast<int>(s.blockStart / 60000 % 60));
    char text[400];
    std::snprintf(text, sizeof text, "sky %d lens %.2g%s north %.2f east %.2f turn %+.1f scale %.3f%s%s min %d, %s sky%s",
                  s.sky, s.Seen().config.distortion, s.LensChanged() ? " (changed)" : "", s.disturbance.northDeg,
                  s.disturbance.eastDeg, s.disturbance.rotDeg, s.disturbance.scale, nudge, hour, s.minStars,
                  Describe(s.cloud).c_str(), s.otherSky ? " (catalog of another sky)" : "");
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
        ASSERT_TRUE(sky::WriteSkyCatalog((*root_ / "other" / "STARS8TH_VBVRI.txt").string(), 77, 0.8, &error)) << error;
    }
    static void TearDownTestSuite() {
        delete root_;
        delete temp_;
    }

    // The working folder of a sky: its star catalog, made at first use.
    static fs::path SkyFolder(int index) {
        const fs::path folder = *root_ / ("sky_" + std::to_string(index));
        if (!fs::exists(folder / "STARS8TH_VBVRI.txt")) {
            fs::create_directories(folder);
            const sky::SkyConfig c = Skies()[static_cast<size_t>(index)].config;
            std::string error;
            EXPECT_TRUE(sky::WriteSkyCatalog((folder / "STARS8TH_VBVRI.txt").string(), c.seed, c.starDensity, &error))
                << error;
        }
        return folder;
    }

    // Runs platetweak from every start, two at a time, each in a folder of its own.
    std::vector<Outcome> RunAll(const std::vector<Start>& starts) {
        const std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::vector<Outcome> outcomes(starts.size());
        std::vector<fs::path> folders, previous;
        std::vector<std::unique_ptr<test_support::Child>> running(starts.size());
        auto finish = [&](size_t i) {
            auto result = running[i]->Wait(600.0);
            ASSERT_TRUE(result) << Describe(starts[i]);
            Outcome& o = outcomes[i];
            o.code = result->exitCode;
            o.output = result->output;
            auto fields = LastCameraLine(folders[i] / "ff" / "NudgeCalUpdate.log");
            if (fields.size() >= 3) o.flag = fields[2];
            for (const fs::directory_entry& written : fs::directory_iterator(folders[i] / "cal")) {
                if (written.path() == previous[i]) continue;
                o.wroteCal = true;
                auto cal = std::make_unique<CALrecord>();
                CameraSiteRecord site;
                ReadCALfile(written.path().string(), *cal, site);
                o.worstPx = caltest::WorstPixelError(*cal, TruthAtTheBlock(starts[i].Seen(), starts[i].blockStart),
                                                     0.0);  // edge to edge
            }
            running[i].reset();
        };
        for (size_t i = 0; i < starts.size(); ++i) {
            folders.push_back(*root_ / (test + "_" + std::to_string(i)));
            fs::remove_all(folders[i]);
            fs::create_directories(folders[i] / "ff");
            fs::create_directories(folders[i] / "cal");
            const fs::path block = CloudedFF(starts[i]);
            const fs::path ff = folders[i] / "ff" / block.filename();
            fs::create_hard_link(block, ff);
            previous.push_back(WriteCal(folders[i] / "cal", starts[i].blockStart - 3 * kDay, starts[i].disturbance, -1.0,
                                        Skies()[static_cast<size_t>(starts[i].sky)]));
            if (i >= 2) finish(i - 2);
            test_support::ChildOptions options;
            options.env["QT_QPA_PLATFORM"] = "offscreen";
            options.env["ORVI_FATAL_PAUSE_SCALE"] = "0";
            options.workingFolder = starts[i].otherSky ? (*root_ / "other").string() : SkyFolder(starts[i].sky).string();
            options.limitSeconds = 600.0;
            running[i] = std::make_unique<test_support::Child>();
            EXPECT_TRUE(running[i]->Start({std::string(ORVI_BIN_DIR) + "/platetweak", std::to_string(starts[i].minStars),
                                           "2.0", (folders[i] / "cal").string(), ff.string(), Text(starts[i].nudge.raDeg),
                                           Text(starts[i].nudge.decDeg), Text(starts[i].nudge.rotDeg)},
                                          options));
        }
        for (size_t i = starts.size() >= 2 ? starts.size() - 2 : 0; i < starts.size(); ++i) finish(i);
        for (const fs::path& f : folders) fs::remove_all(f);
        return outcomes;
    }

    // The block of the start's sky and lens at its hour under its cloud, made once for each and
    // named as the camera names it, alone in a folder of its own.
    static fs::path CloudedFF(const Start& s) {
        const TestSky seen = s.Seen();
        char lens[80];
        std::snprintf(lens, sizeof lens, "sky_%d_lens_%.3g_at_%lld", s.sky, seen.config.distortion,
                      static_cast<long long>(s.blockStart / 1000));
        const fs::path clearFolder = *root_ / lens;
        auto only = [](const fs::path& folder) { return fs::directory_iterator(folder)->path(); };
        if (!fs::exists(clearFolder)) {
            fs::create_directories(clearFolder);
            std::string error;
            const std::string drawn = sky::RenderSkyFFfile(seen.config, 0, s.blockStart, clearFolder.string() + "/", &error);
            EXPECT_FALSE(drawn.empty()) << error;
        }
        const fs::path clear = only(clearFolder);
        if (s.cloud.side == Cloud::Side::None) return clear;
        std::string name = std::string(lens) + "_" + Describe(s.cloud);
        for (char& c : name)
            if (c == ' ') c = '_';
        const fs::path cloudedFolder = *root_ / name;
        if (!fs::exists(cloudedFolder)) {
            fs::create_directories(cloudedFolder);
            fs::copy_file(clear, cloudedFolder / clear.filename());
            DrawCloud(cloudedFolder / clear.filename(), s.cloud);
        }
        return cloudedFolder / clear.filename();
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
};

test_support::TempFolder* PerturbedStarts::temp_ = nullptr;
fs::path* PerturbedStarts::root_ = nullptr;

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
// near starts under half a sky. So does the unchanged lens of a camera bumped since its previous
// calibration, on every sky: a start 0.2 to 0.45 degrees off, turned 0.5 to 1 degree and scaled
// by 0.5 to 2 %, or 1 to 1.5 degrees off with the operator's offsets bringing most of it back,
// under a clear sky or clouds. The first pass's cubic from such a start is pixels wrong at the
// edge of its stars, and the plate that keeps the shape must not be judged against it.
TEST_F(PerturbedStarts, CloudedSkiesNeverEndCalibratedWithAWrongPlate) {
    std::vector<Start> starts;
    for (Cloud::Side side : {Cloud::Side::Left, Cloud::Side::Top, Cloud::Side::Corner})
        for (double fraction : {1.0 / 3.0, 0.5, 2.0 / 3.0})
            for (bool soft : {false, true}) {
                const Cloud cloud{side, fraction, soft ? kSoftEdgePixels : 0.0};
                Start undisturbed;
                undisturbed.cloud = cloud;
                starts.push_back(undisturbed);
                Start near = undisturbed;
                near.disturbance = {0.15, 0.0, 0.5, 1.005};
                starts.push_back(near);
            }
    const Cloud clear{}, top{Cloud::Side::Top, 0.5, kSoftEdgePixels}, left{Cloud::Side::Left, 0.5, 0.0},
        corner{Cloud::Side::Corner, 0.6, kSoftEdgePixels};
    struct Bumped {
        int sky;
        Disturbance disturbance;
        Nudge nudge;
        Cloud cloud;
        int64_t blockStart = kStart;
    } const bumped[] = {
        // Low in the north at 01:00 UT, 0.3 degrees off, turned back 0.6 degrees, scaled by 0.5 %.
        {4, {-0.103, -0.282, -0.6, 1.005}, {}, clear, kStart - 2 * 3600000LL},
        {0, {0.07, 0.31, -0.5, 1.009}, {}, top},
        {1, {0.29, 0.12, 0.9, 0.989}, {}, clear},
        {2, {0.18, -0.23, -0.8, 0.981}, {}, left},
        {2, {0.15, -0.32, 0.6, 1.014}, {}, top},
        {3, {-0.22, -0.16, -0.5, 0.983}, {}, top},
        {3, {0.34, -0.11, 0.7, 1.014}, {}, clear},
        {4, {0.71, 0.73, 0.7, 1.019}, {-0.92, -0.59, 0.0}, clear},
        {1, {0.98, 0.72, 0.8, 1.017}, {-0.66, -0.69, -0.6}, clear},
        {4, {0.45, -1.28, 0.5, 1.016}, {1.46, -0.34, -0.4}, clear},
        {2, {1.19, 0.49, 0.9, 1.011}, {-0.38, -0.92, -0.7}, corner},
    };
    const size_t firstBumped = starts.size();
    for (const Bumped& b : bumped) {
        Start s;
        s.sky = b.sky;
        s.disturbance = b.disturbance;
        s.nudge = b.nudge;
        s.cloud = b.cloud;
        s.blockStart = b.blockStart;
        starts.push_back(s);
    }
    auto outcomes = RunAll(starts);
    for (size_t i = 0; i < starts.size(); ++i) {
        ExpectHonest(starts[i], outcomes[i]);
        const Start& s = starts[i];
        const bool undisturbed = s.disturbance.northDeg == 0.0 && s.disturbance.eastDeg == 0.0;
        if (i >= firstBumped || (undisturbed && s.cloud.fraction < 0.6) ||
            (s.cloud.fraction == 0.5 && s.cloud.side != Cloud::Side::Corner)) {
            EXPECT_EQ(outcomes[i].code, 0) << Describe(s) << outcomes[i].output;
        }
    }
}

// A lens refocused or exchanged since its last calibration (its distortion doubled, one and a half
// times, halved or gone; a previous plate of order 1 looks like the last), seen under the clouds
// above: the shape the previous plate keeps where the stars do not reach is then wrong, most of
// all at the far edge of the clear part, whose stars the kept shape's refinement drops. Such a
// run must not end calibrated with a wrong plate. The unchanged lens under the same clouds, and
// the changed lens under a clear sky, still calibrate.
TEST_F(PerturbedStarts, AChangedLensUnderCloudsNeverEndsCalibratedWithAWrongPlate) {
    const Cloud clear{}, topBank{Cloud::Side::Top, 0.5, 80.0}, leftEdge{Cloud::Side::Left, 0.5, 80.0},
        leftHalf{Cloud::Side::Left, 0.5, 0.0}, leftTwoThirds{Cloud::Side::Left, 2.0 / 3.0, 0.0},
        corner{Cloud::Side::Corner, 0.6, kSoftEdgePixels};
    struct Row {
        int sky;
        std::vector<double> lenses;  // besides the lens as calibrated
        std::vector<Cloud> clouds;
    } rows[] = {
        {1, {2.4e-7, 1.8e-7, 0.6e-7, 0.0}, {clear, topBank, leftEdge, leftHalf, leftTwoThirds}},
        {2, {2.0e-7, 0.0}, {clear, topBank, leftHalf, corner}},
        {3, {3.0e-7, 0.0}, {clear, topBank, leftHalf, corner}},
    };
    std::vector<Start> starts;
    for (const Row& row : rows)
        for (const Cloud& cloud : row.clouds) {
            Start s;
            s.sky = row.sky;
            s.cloud = cloud;
            starts.push_back(s);  // the lens as calibrated
            for (double lens : row.lenses) {
                s.lens = lens;
                starts.push_back(s);
            }
        }
    auto outcomes = RunAll(starts);
    for (size_t i = 0; i < starts.size(); ++i) {
        ExpectHonest(starts[i], outcomes[i]);
        const Start& s = starts[i];
        if (s.cloud.side == Cloud::Side::None || (!s.LensChanged() && s.cloud.fraction <= 0.5)) {
            EXPECT_EQ(outcomes[i].code, 0) << Describe(s) << outcomes[i].output;
        }
    }
}

// Sparse skies (a fifth to a third of the stars of the others, a strongly distorted lens) under
// patches of cloud that leave about half of the sky clear in scattered parts: the stars farthest
// out then stand alone, where the free fit follows each of them, right or not, and is no surer of
// the lens than that one star. The unchanged lens from a good start, a camera bumped by a tenth of
// a degree and a start nudged most of the way back by the operator must calibrate; a changed lens
// (distortion gone, halved, half as much again or doubled) must never end calibrated with a plate
// a pixel or more wrong anywhere in the frame.
TEST_F(PerturbedStarts, SparseSkiesUnderPatchyCloudsCalibrateOnlyAnUnchangedLens) {
    const int64_t oneInTheMorning = kStart - 2 * 3600000LL;
    std::vector<Start> starts;
    for (int sky : {5, 6, 7})
        for (int patches = 0; patches < static_cast<int>(std::size(kPatches)); ++patches) {
            Start s;
            s.sky = sky;
            s.cloud = Cloud{Cloud::Side::Patches, 0.0, kPatches[patches].edgePixels, patches};
            s.blockStart = oneInTheMorning;
            starts.push_back(s);  // a good start
            Start bumped = s;
            bumped.disturbance = {0.1, -0.08, -0.2, 1.003};
            starts.push_back(bumped);
            Start nudged = s;
            nudged.disturbance = {0.8, -0.6, 0.3, 1.0};
            const double decDeg = TruthAtTheBlock(s.Seen(), s.blockStart).decCenterDeg;
            nudged.nudge = {0.8 * 0.6 / std::cos(decDeg * caltest::kPi / 180.0), -0.8 * 0.8, 0.0};
            starts.push_back(nudged);
            for (double factor : {0.0, 0.5, 1.5, 2.0}) {
                Start changed = s;
                changed.lens = factor * Skies()[static_cast<size_t>(sky)].config.distortion;
                starts.push_back(changed);
            }
        }
    auto outcomes = RunAll(starts);
    for (size_t i = 0; i < starts.size(); ++i) {
        ExpectHonest(starts[i], outcomes[i]);
        if (!starts[i].LensChanged()) {
            EXPECT_EQ(outcomes[i].code, 0) << Describe(starts[i]) << outcomes[i].output;
        }
    }
}

// A lens refocused or exchanged since its last calibration (its distortion halved, a quarter or half
// as much again, or doubled) on the sparse skies. Under a clear sky the stars reach the corners,
// each of the outermost far out on its own, and the cubic through them follows the new lens: the
// previous shape is rightly refused, and the cubic must be written, within a pixel everywhere,
// where the previous plate pairs the stars out to the corners (the distortion halved or a quarter
// more; a lens half as much again or doubled pairs too few there on some skies). Under patches of
// cloud the cubic may rest on too few stars, and the previous shape is wrong: such a run must
// never end calibrated with a plate a pixel or more wrong anywhere in the frame.
TEST_F(PerturbedStarts, AChangedLensOnASparseSkyCalibratesUnderAClearSkyAndNeverWrongUnderPatches) {
    const int64_t oneInTheMorning = kStart - 2 * 3600000LL;
    std::vector<Start> starts;
    for (int sky : {5, 6, 7, 8, 9}) {
        Start s;
        s.sky = sky;
        s.blockStart = oneInTheMorning;
        for (double factor : {0.5, 1.25, 1.5, 2.0}) {
            s.lens = factor * Skies()[static_cast<size_t>(sky)].config.distortion;
            s.cloud = Cloud{};
            starts.push_back(s);
            for (int patches = 0; patches < static_cast<int>(std::size(kPatches)); ++patches) {
                if (factor != 1.25 && sky < 8) continue;  // the other factors of those skies are above
                s.cloud = Cloud{Cloud::Side::Patches, 0.0, kPatches[patches].edgePixels, patches};
                starts.push_back(s);
            }
        }
    }
    auto outcomes = RunAll(starts);
    for (size_t i = 0; i < starts.size(); ++i) {
        ExpectHonest(starts[i], outcomes[i]);
        const double factor = starts[i].lens / Skies()[static_cast<size_t>(starts[i].sky)].config.distortion;
        if (starts[i].cloud.side == Cloud::Side::None && factor < 1.3) {
            EXPECT_EQ(outcomes[i].code, 0) << Describe(starts[i]) << outcomes[i].output;
        }
    }
}
