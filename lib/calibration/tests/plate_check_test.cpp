// The check that an automatic plate holds over the field: a truth plate and stars found exactly
// where it puts the catalog, then plates and skies that must be refused or accepted.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "lib/calibration/plate_check.h"
#include "lib/calibration/plate_fits.h"
#include "lib/calibration/star_finding.h"
#include "lib/calibration/tests/truth_plates.h"

using common::cal::CALrecord;
using common::cal::CALstar;

using namespace calibration;

namespace {

// A 640 x 480 camera at 3.75 arcmin per pixel; catalog stars on a grid over the frame, found
// where the truth puts them (those the sky shows: `visible`), shifted by `offset` pixels.
std::unique_ptr<CalContext> Field(const CALrecord& truth, const std::function<bool(double col, double row)>& visible,
                                  double offsetCol = 0.0) {
    auto ctx = std::make_unique<CalContext>();
    Check_Image_Size(*ctx, 480, 640);
    CALrecord grid = truth;
    caltest::GridStars(truth, grid, 20, 15);
    ctx->catalogCount = 0;
    ctx->foundCount = 0;
    for (int k = 0; k < grid.nstars; ++k) {
        const CALstar& s = grid.stars[static_cast<size_t>(k)];
        CatalogStar& c = ctx->catalog[static_cast<size_t>(ctx->catalogCount++)];
        c.ra = s.ra / kDegPerRad;
        c.dec = s.dec / kDegPerRad;
        c.passbandMag = 5.0;
        if (!visible(s.col, s.row)) continue;
        FoundStar& f = ctx->found[static_cast<size_t>(ctx->foundCount++)];
        f.flag = 1;
        f.x = s.col + offsetCol - ctx->ccol;
        f.y = ctx->crow - s.row;
        f.flux = 1000.0;
    }
    return ctx;
}

// The plate's own stars (those its fit kept): the grid's stars where the sky shows them.
void KeepStarsWhere(CALrecord& plate, const std::function<bool(double col, double row)>& keep) {
    CALrecord grid = plate;
    caltest::GridStars(plate, grid, 20, 15);
    plate.nstars = 0;
    for (int k = 0; k < grid.nstars; ++k)
        if (keep(grid.stars[static_cast<size_t>(k)].col, grid.stars[static_cast<size_t>(k)].row))
            plate.stars[static_cast<size_t>(plate.nstars++)] = grid.stars[static_cast<size_t>(k)];
}

CALrecord Truth() { return caltest::TruthRecord({"camera", 80.0, 30.0, 12.0, 3.75, 2.0e-9}); }

}  // namespace

TEST(PlateCheck, ConfirmsOnlyAPlateThatHoldsWhereverTheSkyShowsStars) {
    const CALrecord truth = Truth();
    CALrecord turned = truth;
    Rotate_Plate_Coefs(1.0, turned);  // 5 pixels off at the frame's edges, right near its centre
    auto everywhere = [](double, double) { return true; };
    CALrecord twoKeptLowerRight = truth;  // its stars are kept here, not by the sky
    KeepStarsWhere(twoKeptLowerRight, [n = 0](double col, double row) mutable {
        return col < 319.5 || row < 239.5 || ++n <= 2;
    });
    struct Case {
        const char* what;
        CALrecord plate;
        std::function<bool(double, double)> visible;
        int minStars;
        bool confirmed;
        const char* why;  // part of the reason given
    } cases[] = {
        {"the truth over a clear sky", truth, everywhere, 50, true, ""},
        {"the truth with the lower half of the sky hidden", truth, [](double, double row) { return row < 230.0; }, 50,
         true, ""},
        {"the truth with one quarter of the sky hidden", truth,
         [](double col, double row) { return col < 300.0 || row < 230.0; }, 50, true, ""},
        {"a plate turned by a degree", turned, everywhere, 50, false, "paired stars lie within 1.5 pixels"},
        {"the truth seeing one quarter of the sky alone", truth,
         [](double col, double row) { return col < 310.0 && row < 230.0; }, 50, false, "one quarter of the image"},
        {"the truth with fewer stars than the minimum", truth, everywhere, 400, false, "fewer than the 400 it needs"},
        {"a fit that kept two stars of the lower right quarter", twoKeptLowerRight, everywhere, 50, false,
         "bear the plate out, but the fit kept only 2 of its stars there"},
        {"a minimum below three stars per term: 12 stars in each of two corners", truth,
         [](double col, double row) { return (col < 180.0 && row < 60.0) || (col > 460.0 && row > 420.0); }, 10,
         false, "only 24 paired stars"},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.plate.nstars == 0) KeepStarsWhere(c.plate, c.visible);
        auto ctx = Field(truth, c.visible);
        const PlateCheck check = CheckPlateOverTheField(*ctx, c.plate, c.minStars);
        EXPECT_EQ(check.confirmed, c.confirmed) << check.why;
        EXPECT_NE(check.why.find(c.why), std::string::npos) << check.why;
    }
}

TEST(PlateCheck, StarsFoundAPixelAndAHalfAwayFromThePredictionDoNotBearItOut) {
    const CALrecord truth = Truth();
    CALrecord plate = truth;
    KeepStarsWhere(plate, [](double, double) { return true; });
    for (double offset : {0.0, 1.2, 1.6, 3.0}) {
        SCOPED_TRACE(offset);
        auto ctx = Field(truth, [](double, double) { return true; }, offset);
        const PlateCheck check = CheckPlateOverTheField(*ctx, plate, 50);
        EXPECT_EQ(check.confirmed, offset < kAgreementPixels) << check.why;
    }
}
