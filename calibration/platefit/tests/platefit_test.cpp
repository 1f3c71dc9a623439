// platefit as a process on a simulated camera, driven by an input script: a still block of the
// simulated sky (level horizon, cubic radial distortion), the sky's star catalog in the working
// folder, and the truth plate the sky drew through.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>

#include "lib/calibration/plate_fits.h"
#include "lib/calibration/star_catalog.h"
#include "lib/calibration/star_finding.h"
#include "lib/calibration/tests/truth_plates.h"
#include "lib/calibration/tests/sky_field.h"
#include "common/station/camera_sites.h"
#include "common/cal/plate_model.h"
#include "common/astro/time_coords.h"
#include "platform/grabbers/sky/sky_ff_file.h"
#include "platform/grabbers/sky/sky_plate.h"
#include "platform/grabbers/sky/sky_source.h"
#include "platform/grabbers/sky/sky_stars.h"
#include "platform/kit/image.h"
#include "tests/support/child.h"
#include "tests/support/station/station_files.h"
#include "tests/support/temp_folder.h"

using common::astro::JulianDateTime;
using common::cal::CALrecord;
using common::cal::ReadCALfile;
using common::station::CameraSiteRecord;
using common::station::ReadSiteFile4Camera;

namespace fs = std::filesystem;
namespace sky = grabbers::sky;

namespace {

constexpr int64_t kStart = 1797217200000LL;  // 2026-12-14 03:00:00 UT, the FF block's start
const char* const kFFname = "FF_000042_20261214_030000_000_0000000.bin";
const char* const kNewCal = "CAL_000042_20261214_030004_283.txt";  // the block's middle
const char* const kWindow1 = "Raw Image  -  2x2 Decimated";
const char* const kWindow2 = "Stellar Catalog Display";

sky::SkyConfig Config() { return caltest::SkyFieldConfig(); }

struct Pixel {
    int col = 0, row = 0;
};

// A star to pair: where it is in window 1 (its peak) and where its catalog marker is in window 2.
struct Click {
    Pixel found, catalog;
};

// Camera 42 at the sky's site (0.2 km up, as the truth plate), its files giving the frame rate;
// its response is V alone, as the tests' picks of the catalog's brightest stars take it.
void WriteCameraFiles(const fs::path& folder, double frameRate) {
    std::string error;
    EXPECT_TRUE(station_maker::WriteSites(folder.string(),
                                          {.cameras = {42},
                                     .latitudeDeg = 45.0,
                                     .longitudeWestDeg = 75.0,
                                     .heightKm = 0.2,
                                     .frameRate = frameRate,
                                     .spectralBVRI = {0.0, 1.0, 0.0, 0.0}},
                                          &error))
        << error;
}

// The field, made once for all tests: the FF file and catalog in the root folder, the truth plate
// at the block's middle and the stars the sky drew, with a choice of stars to click.
struct Field {
    test_support::TempFolder temp{"platefit"};
    fs::path root = temp.Path();
    std::unique_ptr<CALrecord> truth;
    std::vector<sky::SkyStar> stars;
    double widthDeg = 0.0, raDeg = 0.0, decDeg = 0.0;  // the field answers
    std::vector<Click> clicks;                           // well spread, isolated, unsaturated stars

    Field() {
        fs::create_directories(root / "sites");
        sky::SkyConfig c = Config();
        std::string error;
        EXPECT_FALSE(sky::RenderSkyFFfile(c, 0, kStart, root.string() + "/", &error).empty()) << error;
        EXPECT_TRUE(sky::WriteSkyCatalog((root / "STARS8TH_VBVRI.txt").string(), c.seed, c.starDensity, &error))
            << error;
        WriteCameraFiles(root / "sites", 30.0);
        const int64_t middle = sky::SkyBlockMiddleUnixMs(kStart, c.frameRate);
        truth = std::make_unique<CALrecord>(sky::SkyPlateCalRecord(sky::SkyChannelPlate(c, 0, middle), 42, middle,
                                                                   c.frameRate, {c.siteLongitudeWestDeg,
                                                                                 c.siteLatitudeDeg, 0.2}));
        sky::SkyConfig still = c;
        still.stillUnixMs = middle;
        stars = sky::SkySource(still, kStart).StarsAt(0, 0);
        // The answers as the program reads them back.
        widthDeg = std::atof(Answer(truth->plateScaleArcmin / 60.0 * 640.0).c_str());
        raDeg = std::atof(Answer(truth->raCenterDeg).c_str());
        decDeg = std::atof(Answer(truth->decCenterDeg).c_str());
        Choose();
    }

    static std::string Answer(double value) {
        char text[40];
        std::snprintf(text, sizeof text, "%.6f", value);
        return text;
    }

    // The answers to the three field questions: the true width, centre RA and Dec.
    std::string FieldAnswers() const {
        return "answer " + Answer(widthDeg) + "\nanswer " + Answer(raDeg) + "\nanswer " + Answer(decDeg) + "\n";
    }

    // The catalog as platefit shows it after those answers: its start-up steps on a context of
    // our own, up to the projection of the catalog with the roll of a level horizon.
    void Project(calibration::CalContext& ctx) const {
        using namespace calibration;
        ctx.catalogPath = (root / "STARS8TH_VBVRI.txt").string();
        Check_Image_Size(ctx, 480, 640);
        CameraSiteRecord site;
        ReadSiteFile4Camera(42, (root / "sites" / "CameraSites.txt").string(), site);
        PlateState& p = ctx.plate;
        p.latitude = site.latitude, p.longitude = site.longitude, p.heightKm = site.height;
        p.frameRate = site.frameRate;
        ctx.camera = common::cal::CALcameraParametersOf(site);
        SetBlockTime(p, JulianDateTime(2026, 12, 14, 3, 0, 0, 0), p.frameRate);
        p.scaleRad = widthDeg / 640.0 * caltest::kPi / 180.0;
        p.raCenter = raDeg * caltest::kPi / 180.0, p.decCenter = decDeg * caltest::kPi / 180.0;
        Catalog_Sky_Cone(ctx, (widthDeg * caltest::kPi / 180.0 * 0.5) / std::cos(37.0 * caltest::kPi / 180.0),
                         p.raCenter, p.decCenter);
        Read_Star_Catalog(ctx);
        p.roll = Field_Roll_From_Horizon(ctx, p.raCenter, p.decCenter);
        Project_Catalog_Conformal(ctx);
    }

    // The brightest unsaturated star of each cell of a 5 x 3 grid over the frame that has no other
    // drawn star within 8 pixels, none of 10 levels or more within 12 (its centroid window holds
    // its light alone), and whose catalog marker has no other within 8 pixels (city-block), so
    // that both windows' nearest-star picks find it.
    void Choose() {
        auto ctx = std::make_unique<calibration::CalContext>();
        Project(*ctx);
        const double background = Config().background;
        for (int gy = 0; gy < 3; ++gy)
            for (int gx = 0; gx < 5; ++gx) {
                std::vector<const sky::SkyStar*> cell;
                for (const sky::SkyStar& s : stars)
                    if (s.col >= 30 + 116 * gx && s.col < 30 + 116 * (gx + 1) && s.row >= 30 + 140 * gy &&
                        s.row < 30 + 140 * (gy + 1) && s.level >= 20.0 && s.level + background * 1.15 <= 240.0)
                        cell.push_back(&s);
                std::sort(cell.begin(), cell.end(), [](auto* a, auto* b) { return a->level > b->level; });
                for (const sky::SkyStar* s : cell) {
                    bool isolated = true;
                    for (const sky::SkyStar& o : stars) {
                        const double d = std::hypot(o.col - s->col, o.row - s->row);
                        if (&o != s && (d < 8.0 || (d < 12.0 && o.level >= 10.0))) isolated = false;
                    }
                    int index = -1;
                    for (int i = 0; i < ctx->catalogCount; ++i) {
                        const calibration::CatalogStar& k = ctx->catalog[static_cast<size_t>(i)];
                        if (calibration::AngularDistance(k.ra, k.dec, s->raDeg * caltest::kPi / 180.0,
                                                         s->decDeg * caltest::kPi / 180.0) < 1e-6)
                            index = i;
                    }
                    if (!isolated || index < 0) continue;
                    const calibration::CatalogStar& k = ctx->catalog[static_cast<size_t>(index)];
                    for (int i = 0; i < ctx->catalogCount; ++i) {
                        const calibration::CatalogStar& o = ctx->catalog[static_cast<size_t>(i)];
                        if (i != index && std::abs(o.icol - k.icol) + std::abs(o.irow - k.irow) <= 8) isolated = false;
                    }
                    if (!isolated) continue;
                    clicks.push_back({{static_cast<int>(std::lround(s->col)), static_cast<int>(std::lround(s->row))},
                                      {k.icol, k.irow}});
                    break;
                }
            }
    }
};

Field* field = nullptr;

size_t Count(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

// Script lines that pair the found star and the catalog star at a pixel: a click in window 1, a
// click in window 2 and RETURN, each in a poll of its own.
std::string ClickAt(const char* window, const Pixel& p) {
    return "click \"" + std::string(window) + "\" " + std::to_string(p.col) + " " + std::to_string(p.row) + "\nwait 200\n";
}

std::string PairAt(const Click& c) {
    return ClickAt(kWindow1, c.found) + ClickAt(kWindow2, c.catalog) + "key ENTER\nwait 200\n";
}

// After the field answers: time for the star finding before the first click.
const char* const kAfterAnswers = "wait 2500\n";

class Platefit : public ::testing::Test {
protected:
    static void SetUpTestSuite() { field = new Field; }
    static void TearDownTestSuite() {
        delete field;
        field = nullptr;
    }
    void SetUp() override {
        folder_ = field->root / ::testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::create_directories(folder_ / "Cal");
        fs::create_directories(folder_ / "windows");
        WriteCameraFiles(folder_ / "Cal", 30.0);
        // The catalog is read from the working folder, which the child inherits.
        fs::current_path(field->root);
    }
    void TearDown() override { fs::remove_all(folder_); }

    test_support::ChildResult Run(const std::string& script, std::vector<std::string> extraEnv = {}) {
        std::ofstream(folder_ / "script.txt") << script;
        test_support::ChildOptions options;
        options.env["QT_QPA_PLATFORM"] = "offscreen";
        options.env["ORVI_FATAL_PAUSE_SCALE"] = "0";
        options.env["ORVI_INPUT_SCRIPT"] = (folder_ / "script.txt").string();
        options.env["ORVI_KIT_SAVE_DIR"] = (folder_ / "windows").string();
        for (size_t i = 0; i + 1 < extraEnv.size(); i += 2) options.env[extraEnv[i]] = extraEnv[i + 1];
        return test_support::RunChild({std::string(ORVI_BIN_DIR) + "/platefit", "42", (folder_ / "Cal").string(),
                                       (field->root / kFFname).string()},
                                      options);
    }

    std::vector<std::string> CalFiles() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(folder_ / "Cal"))
            if (e.path().filename().string().rfind("CAL_", 0) == 0) names.push_back(e.path().filename().string());
        return names;
    }

    kit::Image Window(const std::string& fileName) const { return kit::ReadJpeg(folder_ / "windows" / fileName); }

    fs::path folder_;
};

}  // namespace

TEST_F(Platefit, FifteenClickedPairsGiveACubicCalibrationOfTheTruePlate) {
    ASSERT_EQ(field->clicks.size(), 15u);
    std::string script = field->FieldAnswers() + kAfterAnswers;
    for (const Click& p : field->clicks) script += PairAt(p);
    // Calibrate, no further purge, accept, and ENTER for the last question.
    script += "key C\nkey 0\nkey ^P\nkey ENTER\n";
    auto result = Run(script);
    ASSERT_EQ(result.exitCode, 0) << result.output;
    EXPECT_NE(result.output.find(" *********** Star #15 ***********"), std::string::npos) << result.output;
    EXPECT_EQ(result.output.find("Already Used"), std::string::npos) << result.output;
    EXPECT_NE(result.output.find(" Cubic calibration completed"), std::string::npos);
    EXPECT_NE(result.output.find("Cam 42 - Do another calibration outlier purge (1=Yes,0=No)"), std::string::npos);
    EXPECT_NE(result.output.find("Platefit processing complete"), std::string::npos);
    ASSERT_EQ(CalFiles(), std::vector<std::string>{kNewCal});

    auto cal = std::make_unique<CALrecord>();
    CameraSiteRecord site;
    ReadCALfile((folder_ / "Cal" / kNewCal).string(), *cal, site);
    EXPECT_EQ(cal->fitOrder, 3);
    EXPECT_EQ(cal->camera, 42);
    EXPECT_GE(cal->nstars, 10);
    EXPECT_LE(cal->nstars, 15);
    EXPECT_DOUBLE_EQ(cal->frameRate, 30.0);
    // The fit holds the stars within a small fraction of a pixel, and maps the frame as the truth.
    EXPECT_LT(cal->meanOC, 0.15 * field->truth->plateScaleArcmin) << cal->meanOC;
    EXPECT_LT(caltest::WorstPixelError(*cal, *field->truth), 0.1);
}

TEST_F(Platefit, PairingKeysAndTheFitOrderTheyLeave) {
    ASSERT_EQ(field->clicks.size(), 15u);
    const auto& c = field->clicks;
    std::string script = field->FieldAnswers() + kAfterAnswers;
    script += PairAt(c[0]);
    // The found star of the first pair is still selected: RETURN refuses it.
    script += "key ENTER\nwait 200\n";
    // The catalog star of the first pair again, with a new found star: refused too.
    script += ClickAt(kWindow2, c[0].catalog) + ClickAt(kWindow1, c[1].found) + "key ENTER\nwait 200\n";
    for (int i = 1; i < 5; ++i) script += PairAt(c[i]);
    // Five pairs: no fit yet. The sixth pair brings the linear fit.
    script += ClickAt(kWindow2, c[5].catalog) + ClickAt(kWindow1, c[5].found) + "key ENTER\nwait 200\n";
    script += ClickAt(kWindow2, c[6].catalog);
    for (int i = 6; i < 9; ++i) script += PairAt(c[i]);
    // Nine pairs are too few to calibrate.
    script += "key C\nwait 200\n";
    for (int i = 9; i < 15; ++i) script += PairAt(c[i]);
    // Calibrate, one more purge (1), then none (0); start over, which keeps the cubic fit.
    script += "key C\nkey 1\nkey 0\nwait 200\nkey ESC\n" + field->FieldAnswers() + kAfterAnswers;
    script += ClickAt(kWindow2, c[3].catalog);
    // Accepting now writes the cubic fit made before the restart.
    script += "key P\nkey ENTER\n";
    auto result = Run(script);
    ASSERT_EQ(result.exitCode, 0) << result.output;
    const std::string& out = result.output;
    const char* order[] = {" *********** Star #1 ***********",
                           "\n Field of View Star Already Used \n",
                           "\n Catalog Star Already Used \n",
                           " *********** Star #5 ***********",
                           " fit order 0\n",
                           " *********** Star #6 ***********",
                           " fit order 1\n",
                           " *********** Star #9 ***********",
                           "\n INSUFFICIENT # stars for CAL (need at least 10)\n",
                           " *********** Star #15 ***********",
                           " Cubic calibration completed",
                           "Cam 42 - Do another calibration outlier purge (1=Yes,0=No)",
                           "Cam 42 - Do another calibration outlier purge (1=Yes,0=No)",
                           "\n Check Calibration:  CTRL-P to ACCEPT           \n",
                           "\n Enter FOV total image width in degrees:    ",
                           "\n ----> READY for user mouse star selection \n",
                           " fit order 3\n",
                           "Platefit processing complete"};
    size_t at = 0;
    for (const char* part : order) {
        size_t next = out.find(part, at);
        ASSERT_NE(next, std::string::npos) << "missing after " << at << ": " << part << "\n" << out;
        at = next + 1;
    }
    EXPECT_EQ(Count(out, "Already Used"), 2u) << out;
    EXPECT_EQ(Count(out, "Do another calibration outlier purge"), 2u);
    // The first purge and the one asked for.
    EXPECT_EQ(Count(out, "Number of calstars used = "), 2u);
    ASSERT_EQ(CalFiles(), std::vector<std::string>{kNewCal});
    auto cal = std::make_unique<CALrecord>();
    CameraSiteRecord site;
    ReadCALfile((folder_ / "Cal" / kNewCal).string(), *cal, site);
    EXPECT_EQ(cal->fitOrder, 3);
}

namespace {

// Where the window's catalog cursor is: the pixel whose four arms (upright or diagonal, 11 to 20
// pixels out) are all bright. (-1, -1) when there is none.
Pixel FindCursor(const kit::Image& image) {
    Pixel found{-1, -1};
    int bestScore = 0;
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x)
            for (bool upright : {true, false}) {
                int score = 0;
                for (int d = 11; d <= 20; ++d)
                    for (auto [sx, sy] : {std::pair{1, 1}, std::pair{-1, 1}, std::pair{1, -1}, std::pair{-1, -1}}) {
                        const int px = upright ? (sy > 0 ? x + sx * d : x) : x + sx * d;
                        const int py = upright ? (sy > 0 ? y : y + sx * d) : y + sy * d;
                        if (px < 0 || py < 0 || px >= image.Width() || py >= image.Height()) continue;
                        score += image.Pixel(px, py).green > 200;
                    }
                if (score > bestScore) bestScore = score, found = {x, y};
            }
    return bestScore >= 30 ? found : Pixel{-1, -1};
}

// The grey values of window 1's image, leaving out the 64 x 64 square around (x, y) (the found-star
// cursor) and the frame's last row and column.
std::vector<int> GreyValues(const kit::Image& image, Pixel cursor) {
    std::vector<int> values;
    for (int y = 0; y < 479; ++y)
        for (int x = 0; x < 639; ++x)
            if (std::abs(x - cursor.col) > 32 || std::abs(y - cursor.row) > 32) values.push_back(image.Pixel(x, y).green);
    std::sort(values.begin(), values.end());
    return values;
}

std::string Repeat(const std::string& key, int n) {
    std::string text;
    for (int i = 0; i < n; ++i) text += "key " + key + "\n";
    return text;
}

}  // namespace

// Each row: catalog keys and display keys typed after start-up, then P (no fit: nothing written).
// Window 2's cursor must sit on the catalog star the keys select (the k-th brightest in the image,
// perhaps turned about the centre by R); window 1 must show the display table the keys made.
TEST_F(Platefit, CatalogAndDisplayKeys) {
    // The catalog's usable stars (in the image, above the horizon) in its order, brightest first,
    // where window 2 shows them.
    auto ctx = std::make_unique<calibration::CalContext>();
    field->Project(*ctx);
    std::vector<const calibration::CatalogStar*> usable;
    for (int i = 0; i < ctx->catalogCount; ++i)
        if (ctx->catalog[static_cast<size_t>(i)].flag == 1) usable.push_back(&ctx->catalog[static_cast<size_t>(i)]);
    ASSERT_GE(usable.size(), 3u);

    enum class Sky { Normal, GainFloor64, FloorAt240, FloorBelowZero };
    struct Row {
        const char* name;
        std::string catalogKeys;
        int star;          // index into usable
        double turnDeg;    // the catalog view's turn (R: -5, clockwise on the screen)
        std::string displayKeys;
        Sky sky;
    } rows[] = {
        {"T, G G CTRL-G", "key T\nkey G\nkey G\nkey ^G\n", 0, 0.0, "", Sky::Normal},
        {"T F F B, CTRL-L x 20", "key t\nkey F\nkey f\nkey B\n", 1, 0.0, Repeat("^L", 20), Sky::GainFloor64},
        {"T B, N x 70", "key T\nkey b\n", 0, 0.0, Repeat("N", 70), Sky::FloorAt240},
        {"T R, CTRL-N x 64", "key T\nkey R\n", 0, -5.0, Repeat("^N", 64), Sky::FloorBelowZero},
        {"T R CTRL-R r r, CTRL-L x 12", "key T\nkey R\nkey ^R\nkey r\nkey r\n", 0, -10.0, Repeat("^L", 12),
         Sky::GainFloor64},
        {"T F, N x 60", "key T\nkey F\n", 1, 0.0, Repeat("N", 60) + Repeat("n", 1), Sky::FloorAt240},
    };
    std::vector<std::vector<int>> window1;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        fs::remove_all(folder_ / "windows");
        fs::create_directories(folder_ / "windows");
        auto result = Run(field->FieldAnswers() + "wait 300\n" + row.catalogKeys + row.displayKeys + "wait 300\nkey P\n");
        ASSERT_EQ(result.exitCode, 1) << result.output;
        EXPECT_TRUE(CalFiles().empty());

        // The star's marker, turned about the centre by the change of roll.
        const calibration::CatalogStar& s = *usable[static_cast<size_t>(row.star)];
        const double a = row.turnDeg * M_PI / 180.0;
        const double col = 319.5 + s.x * std::cos(a) - s.y * std::sin(a);
        const double rowAt = 239.5 - (s.x * std::sin(a) + s.y * std::cos(a));
        Pixel cursor = FindCursor(Window("Stellar_Catalog_Display.jpg"));
        EXPECT_LE(std::hypot(cursor.col - col, cursor.row - rowAt), 1.0)
            << "cursor at " << cursor.col << "," << cursor.row << ", star expected at " << col << "," << rowAt;

        if (row.catalogKeys.find("key G") != std::string::npos) {
            // The limit as read, then + 0.5, + 0.5, - 0.5.
            const std::string tag = "\n Magnitude Limit for Catalog Display = ";
            std::vector<double> limits;
            for (size_t at = result.output.find(tag); at != std::string::npos; at = result.output.find(tag, at + 1))
                limits.push_back(std::atof(result.output.c_str() + at + tag.size()));
            ASSERT_EQ(limits.size(), 4u) << result.output;
            EXPECT_NEAR(limits[1], limits[0] + 0.5, 1e-6);
            EXPECT_NEAR(limits[2], limits[0] + 1.0, 1e-6);
            EXPECT_NEAR(limits[3], limits[0] + 0.5, 1e-6);
        }

        kit::Image w1 = Window("Raw_Image__-__2x2_Decimated.jpg");
        std::vector<int> values = GreyValues(w1, FindCursor(w1));
        const int median = values[values.size() / 2], top = values.back();
        const size_t bright = values.end() - std::lower_bound(values.begin(), values.end(), 200);
        switch (row.sky) {
        case Sky::Normal:  // the stretched image: a black sky and white star cores
            EXPECT_LE(median, 8);
            EXPECT_GE(bright, 20u);
            break;
        case Sky::GainFloor64:  // the gain stops at 64: the brightest value shows as 64
            EXPECT_LE(median, 8);
            EXPECT_NEAR(top, 64, 8);
            EXPECT_GE(values.end() - std::lower_bound(values.begin(), values.end(), 56), 20);
            break;
        case Sky::FloorAt240:  // the floor stops at 240: only the brightest values show
            EXPECT_LE(median, 8);
            EXPECT_GE(top, 200);
            break;
        case Sky::FloorBelowZero:  // a floor of -256 lifts the black sky to 256 * 255 / 511
            EXPECT_NEAR(median, 127, 6);
            break;
        }
        window1.push_back(values);
    }
    // A gain taken below 64 or a floor above 240 changes nothing more.
    EXPECT_EQ(window1[1], window1[4]);
    EXPECT_EQ(window1[2], window1[5]);
}

TEST_F(Platefit, AcceptBeforeAnyFitWritesNothingAndExitsOne) {
    auto result = Run(field->FieldAnswers() + "wait 300\nkey P\n");
    EXPECT_EQ(result.exitCode, 1) << result.output;
    EXPECT_NE(result.output.find("READY for user mouse star selection"), std::string::npos) << result.output;
    EXPECT_NE(result.output.find("No CAL file written"), std::string::npos);
    EXPECT_TRUE(CalFiles().empty());
}

TEST_F(Platefit, CameraWithoutFrameRateExitsTwo) {
    WriteCameraFiles(folder_ / "Cal", 0.0);
    auto result = Run("answer 40\n");
    EXPECT_EQ(result.exitCode, 2) << result.output;
    EXPECT_NE(result.output.find("not found in CameraSites.txt"), std::string::npos);
    EXPECT_TRUE(CalFiles().empty());
}

TEST_F(Platefit, CalibrateWithTooFewPairsAndBadFieldAnswersAreAskedAgain) {
    // A width of 0 and 200, a right ascension that is no number and a declination of 95 are asked
    // again; C with no pairs fits nothing.
    auto result = Run("answer 0\nanswer 200\nanswer 40\nanswer ten\nanswer 100\nanswer 95\nanswer 30\nwait 300\n"
                      "key C\nkey P\n");
    EXPECT_EQ(result.exitCode, 1) << result.output;
    EXPECT_EQ(Count(result.output, "Enter FOV total image width in degrees:"), 3u);
    EXPECT_EQ(Count(result.output, "Enter FOV center Right Ascension (decimal deg):"), 2u);
    EXPECT_EQ(Count(result.output, "Enter FOV center Declination    (decimal deg):"), 2u);
    EXPECT_NE(result.output.find("INSUFFICIENT # stars for CAL (need at least 10)"), std::string::npos);
    EXPECT_TRUE(CalFiles().empty());
}

// A calibration holds at most 1000 stars: the 1001st pair is refused, and the 1000 are written.
// A dense field; after six pairs picked by clicks, each RETURN pairs the next catalog star with the
// found star the linear fit proposes for it. The clock runs 20 times fast so that the main loop's
// pauses do not add up; the script's waits are in the program's clock.
TEST_F(Platefit, TheThousandAndFirstPairIsRefused) {
    const fs::path dense = folder_ / "dense";
    fs::create_directories(dense);
    sky::SkyConfig c = Config();
    c.starDensity = 3.0;
    std::string error;
    const std::string ff = sky::RenderSkyFFfile(c, 0, kStart, dense.string() + "/", &error);
    ASSERT_FALSE(ff.empty()) << error;
    ASSERT_TRUE(sky::WriteSkyCatalog((dense / "STARS8TH_VBVRI.txt").string(), c.seed, c.starDensity, &error)) << error;
    fs::current_path(dense);

    std::string script = field->FieldAnswers() + "wait 50000\n";
    const Pixel picks[] = {{100, 100}, {540, 100}, {100, 380}, {540, 380}, {320, 240}, {320, 100}};
    for (const Pixel& p : picks)
        script += "click \"" + std::string(kWindow1) + "\" " + std::to_string(p.col) + " " + std::to_string(p.row) +
                  "\nwait 4000\nkey ENTER\nwait 4000\n";
    script += Repeat("ENTER", 1000 - 6 + 2);
    script += "key P\nkey ENTER\n";
    std::ofstream(folder_ / "script.txt") << script;
    test_support::ChildOptions options;
    options.env["QT_QPA_PLATFORM"] = "offscreen";
    options.env["ORVI_FATAL_PAUSE_SCALE"] = "0";
    options.env["ORVI_CLOCK_SPEED"] = "20";
    options.env["ORVI_INPUT_SCRIPT"] = (folder_ / "script.txt").string();
    auto result = test_support::RunChild({std::string(ORVI_BIN_DIR) + "/platefit", "42", (folder_ / "Cal").string(), ff},
                                         options);
    fs::current_path(field->root);
    ASSERT_EQ(result.exitCode, 0) << result.output.substr(0, 4000);
    EXPECT_NE(result.output.find(" *********** Star #1000 ***********"), std::string::npos);
    EXPECT_EQ(result.output.find(" *********** Star #1001 ***********"), std::string::npos);
    EXPECT_EQ(Count(result.output, "Star table full: a calibration holds at most 1000 stars"), 2u);
    EXPECT_EQ(result.output.find("Already Used"), std::string::npos);
    auto names = CalFiles();
    ASSERT_EQ(names.size(), 1u);
    auto cal = std::make_unique<CALrecord>();
    CameraSiteRecord site;
    ReadCALfile((folder_ / "Cal" / names[0]).string(), *cal, site);
    EXPECT_EQ(cal->fitOrder, 1);
    EXPECT_EQ(cal->nstars, 1000);
}
