// Accuracy of star finding and automatic calibration on the simulated sky: a still field of a
// camera with a level horizon and a cubic radial distortion, the sky's own star catalog, and the
// truth plate the sky drew through.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <random>

#include "lib/calibration/plate_fits.h"
#include "lib/calibration/star_finding.h"
#include "lib/calibration/star_matching.h"
#include "common/ff/ff_file.h"
#include "common/cal/plate_model.h"
#include "platform/grabbers/sky/sky_ff_file.h"
#include "platform/grabbers/sky/sky_plate.h"
#include "platform/grabbers/sky/sky_source.h"
#include "platform/grabbers/sky/sky_stars.h"
#include "tests/support/temp_folder.h"

using common::cal::CALrecord;
using common::ff::FFcompressionState;
using common::ff::MTPcompression_UChar_FileRead;
using common::ff::MTPcompression_UChar_MemCleanup;
using common::ff::MTPcompression_UChar_MemReset;

using namespace calibration;
namespace sky = grabbers::sky;
namespace fs = std::filesystem;

namespace {

constexpr int64_t kStartUnixMs = 1797217200000LL;  // 2026-12-14 03:00:00 UT

sky::SkyConfig FieldConfig(double noiseSigma) {
    sky::SkyConfig c;
    c.seed = 5;
    c.rows = 480;
    c.cols = 640;
    c.frameRate = 30.0;
    c.cameras = {42};
    c.fovWidthDeg = 40.0;
    c.starDensity = 0.8;
    c.background = 30.0;
    c.noiseSigma = noiseSigma;
    c.meteorIntervalSeconds = 0.0;
    c.pointingAzDeg = 160.0;
    c.pointingElDeg = 50.0;
    c.siteLatitudeDeg = 45.0;
    c.siteLongitudeWestDeg = 75.0;
    c.distortion = 8.0e-8;  // 1.3 % at 400 pixels from the centre
    return c;
}

class SkyField : public ::testing::Test {
protected:
    void TearDown() override { MTPcompression_UChar_MemCleanup(&ff_); }

    // Renders the block, writes the catalog and reads the FF file; the truth plate at the
    // block's middle.
    void Make(double frameNoise) {
        config_ = FieldConfig(frameNoise);
        std::string error;
        std::string path = sky::RenderSkyFFfile(config_, 0, kStartUnixMs, folder_.string() + "/", &error);
        ASSERT_FALSE(path.empty()) << error;
        MTPcompression_UChar_MemReset(&ff_);
        ASSERT_EQ(MTPcompression_UChar_FileRead(path.c_str(), &ff_), 0);
        catalog_ = (folder_ / "STARS8TH_VBVRI.txt").string();
        ASSERT_TRUE(sky::WriteSkyCatalog(catalog_, config_.seed, config_.starDensity, &error)) << error;
        middle_ = sky::SkyBlockMiddleUnixMs(kStartUnixMs, config_.frameRate);
        sky::SkyPlate plate = sky::SkyChannelPlate(config_, 0, middle_);
        truth_ = std::make_unique<CALrecord>(sky::SkyPlateCalRecord(
            plate, 42, middle_, config_.frameRate, {config_.siteLongitudeWestDeg, config_.siteLatitudeDeg, 0.2}));
        sky::SkyConfig still = config_;
        still.stillUnixMs = middle_;
        sky::SkySource source(still, kStartUnixMs);
        stars_ = source.StarsAt(0, 0);
    }

    // Gaussian noise of the given deviation added to the average plane.
    void AddPlaneNoise(double sigma) {
        std::mt19937 rng(99);
        std::normal_distribution<double> n(0.0, sigma);
        for (int i = 0; i < ff_.rows * ff_.cols; ++i) {
            double v = ff_.avepixel[i] + n(rng);
            ff_.avepixel[i] = static_cast<uint8_t>(std::lround(std::fmin(255.0, std::fmax(0.0, v))));
        }
    }

    std::unique_ptr<CalContext> Context() {
        auto ctx = std::make_unique<CalContext>();
        ctx->catalogPath = catalog_;
        ctx->camera.spectralV = 1.0;
        ctx->camera.gamma = 1.0;
        ctx->camera.vignettingCoef = 0.0;
        return ctx;
    }

    // The largest centroid error over the unsaturated, isolated stars of at least minLevel.
    double WorstCentroidError(double minLevel, int& measured) {
        auto ctx = Context();
        Check_Image_Size(*ctx, ff_.rows, ff_.cols);
        PrepareStarImage(*ctx, ff_.avepixel);
        Find_Stars_Centroids(*ctx);
        double worst = 0.0;
        measured = 0;
        for (const sky::SkyStar& s : stars_) {
            if (s.level < minLevel || s.level + config_.background * 1.15 > 240.0) continue;
            if (s.col < 16 || s.row < 16 || s.col > ff_.cols - 17 || s.row > ff_.rows - 17) continue;
            bool isolated = true;
            for (const sky::SkyStar& o : stars_)
                if (&o != &s && std::hypot(o.col - s.col, o.row - s.row) < 9.0 && o.level > 2.0) isolated = false;
            if (!isolated) continue;
            double best = 1e9;
            for (int k = 0; k < ctx->foundCount; ++k) {
                const FoundStar& f = ctx->found[static_cast<size_t>(k)];
                best = std::fmin(best, std::hypot(f.col - s.col, f.row - s.row));
            }
            EXPECT_LT(best, 1.0) << "star at " << s.col << "," << s.row << " level " << s.level << " not found";
            worst = std::fmax(worst, best);
            ++measured;
        }
        return worst;
    }

    // The largest distance (pixels) between the record's and the truth's sky points over the
    // central 80 % of the frame.
    double WorstModelError(const CALrecord& cal) {
        double worst = 0.0;
        for (int i = 0; i <= 16; ++i)
            for (int j = 0; j <= 12; ++j) {
                double col = 64.0 + 512.0 * i / 16.0, row = 48.0 + 384.0 * j / 12.0;
                double ra, dec, raT, decT;
                PixelToRADec(cal, col, row, ra, dec);
                PixelToRADec(*truth_, col, row, raT, decT);
                worst = std::fmax(worst, AngularDistance(ra, dec, raT, decT) * kDegPerRad * 60.0 /
                                             truth_->plateScaleArcmin);
            }
        return worst;
    }

    test_support::TempFolder temp_;
    const fs::path& folder_ = temp_.Path();
    sky::SkyConfig config_;
    FFcompressionState ff_;
    std::string catalog_;
    int64_t middle_ = 0;
    std::unique_ptr<CALrecord> truth_;
    std::vector<sky::SkyStar> stars_;
};

}  // namespace

// Stars of 60 levels and more above the sky: the 7 x 7 centroid window samples their 8-bit
// profile (1.1 pixel sigma) well enough. Fainter ones lose more to the window's truncation and
// the rounding of the plane: at 40 levels up to about 0.07 pixel without noise.
TEST_F(SkyField, CentroidsOfUnsaturatedStarsNoiseless) {
    Make(0.0);
    int measured = 0;
    double worst = WorstCentroidError(60.0, measured);
    EXPECT_GE(measured, 6);
    EXPECT_LT(worst, 0.06);
}

TEST_F(SkyField, CentroidsWithTwoLevelsOfNoiseInTheAveragePlane) {
    Make(0.0);
    AddPlaneNoise(2.0);
    int measured = 0;
    double worst = WorstCentroidError(40.0, measured);
    EXPECT_GE(measured, 15);
    EXPECT_LT(worst, 0.25);
}

TEST_F(SkyField, AutoCalibrateRecoversTheTruthPlate) {
    struct Row { const char* name; double planeNoise, ocPixels, modelPixels; } rows[] = {
        {"noiseless", 0.0, 0.15, 0.1}, {"noise", 2.0, 0.4, 0.5}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        MTPcompression_UChar_MemCleanup(&ff_);
        Make(0.0);
        if (row.planeNoise > 0.0) AddPlaneNoise(row.planeNoise);
        auto ctx = Context();
        auto working = std::make_unique<CALrecord>(*truth_);
        ASSERT_EQ(Auto_Calibrate(*ctx, ff_, *working, 20, nullptr), kAutoCalOk);
        EXPECT_EQ(working->fitOrder, 3);
        EXPECT_GE(working->nstars, 20);
        EXPECT_LT(working->meanOC, row.ocPixels * truth_->plateScaleArcmin) << working->meanOC;
        EXPECT_LT(WorstModelError(*working), row.modelPixels);
    }
}
