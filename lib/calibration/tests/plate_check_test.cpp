// The check that an automatic plate holds over the field: a truth plate and stars found exactly
// where it puts the catalog, then plates and skies that must be refused or accepted.
#include <gtest/gtest.h>

#include <cmath>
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

// A cubic fitted from the stars of the upper half of the sky alone, their positions measured to
// some tenths of a pixel: right where its stars are, pixels wrong over the lower half.
CALrecord CubicFromTheUpperHalf(const CALrecord& truth) {
    CALrecord plate = truth;
    KeepStarsWhere(plate, [](double, double row) { return row < 230.0; });
    for (int k = 0; k < plate.nstars; ++k) {
        CALstar& s = plate.stars[static_cast<size_t>(k)];
        s.col += 0.4 * std::sin(1.7 * k);
        s.row += 0.4 * std::cos(2.3 * k);
    }
    EXPECT_EQ(Calibrate_Cubic(plate), 0);
    common::cal::Compute_Inverse_Poly(plate);
    return plate;
}

}  // namespace

TEST(PlateCheck, ConfirmsOnlyAPlateThatHoldsWhereverTheSkyShowsStars) {
    const CALrecord truth = Truth();
    CALrecord turned = truth;
    Rotate_Plate_Coefs(1.0, turned);  // 5 pixels off at the frame's edges, right near its centre
    auto everywhere = [](double, double) { return true; };
    auto upperHalf = [](double, double row) { return row < 230.0; };
    auto threeQuarters = [](double col, double row) { return col < 300.0 || row < 230.0; };
    CALrecord twoKeptLowerRight = truth;  // its stars are kept here, not by the sky
    KeepStarsWhere(twoKeptLowerRight, [n = 0](double col, double row) mutable {
        return col < 319.5 || row < 239.5 || ++n <= 2;
    });
    const CALrecord fromTheUpperHalf = CubicFromTheUpperHalf(truth);
    CALrecord missedByHalfAPixel = truth;  // its stars miss it by half a pixel on average
    missedByHalfAPixel.meanOC = 0.5 * truth.plateScaleArcmin;
    ASSERT_GT(caltest::WorstPixelError(fromTheUpperHalf, truth, 0.0), 1.0);
    struct Case {
        const char* what;
        CALrecord plate;
        std::function<bool(double, double)> visible;
        int minStars;
        bool keepsTheTruthsShape;  // a plate that kept the truth's shape, not a polynomial fit
        bool confirmed;
        const char* why;  // part of the reason given
    } cases[] = {
        {"the truth over a clear sky", truth, everywhere, 50, false, true, ""},
        {"a cubic fitted from the upper half of the sky", fromTheUpperHalf, upperHalf, 50, false, false,
         "the stars do not cover the field: near column"},
        {"the truth as a cubic of the upper half of the sky", truth, upperHalf, 50, false, false,
         "the stars do not cover the field"},
        {"the truth keeping its shape over the upper half of the sky", truth, upperHalf, 50, true, true, ""},
        {"a plate keeping the shape over the upper half that its stars miss by half a pixel", missedByHalfAPixel,
         upperHalf, 50, true, false, "the previous plate's shape does not fit the stars: their mean O-C of 0.50 pixels"},
        {"a plate keeping the shape over the whole sky that its stars miss by half a pixel", missedByHalfAPixel,
         everywhere, 50, true, false, "the previous plate's shape does not fit the stars"},
        {"the truth as a cubic with one quarter of the sky hidden", truth, threeQuarters, 50, false, false,
         "the stars do not cover the field"},
        {"the truth keeping its shape with one quarter of the sky hidden", truth, threeQuarters, 50, true, true, ""},
        {"a plate turned by a degree", turned, everywhere, 50, false, false, "paired stars lie within 1.5 pixels"},
        {"the truth seeing one quarter of the sky alone, keeping its shape", truth,
         [](double col, double row) { return col < 310.0 && row < 230.0; }, 50, true, false,
         "one quarter of the image"},
        {"the truth with fewer stars than the minimum", truth, everywhere, 400, false, false,
         "fewer than the 400 it needs"},
        {"a fit that kept two stars of the lower right quarter", twoKeptLowerRight, everywhere, 50, false, false,
         "the stars do not cover the field: near column 639, row 479"},
        {"a minimum below three stars per term: 12 stars in each of two corners, keeping the shape", truth,
         [](double col, double row) { return (col < 180.0 && row < 60.0) || (col > 460.0 && row > 420.0); }, 10,
         true, false, "only 24 paired stars"},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.plate.nstars == 0) KeepStarsWhere(c.plate, c.visible);
        auto ctx = Field(truth, c.visible);
        const PlateCheck check = CheckPlateOverTheField(*ctx, c.plate, c.minStars, c.keepsTheTruthsShape ? &truth : nullptr);
        EXPECT_EQ(check.confirmed, c.confirmed) << check.why;
        EXPECT_NE(check.why.find(c.why), std::string::npos) << check.why;
    }
}

// How firmly a fit's stars hold it: below 1 among its stars, a few at the corners of a clear
// sky, many times more where a cubic reaches over a part of the frame without stars. A fit that
// keeps a shape fits four numbers, which a third of the frame holds everywhere.
TEST(PlateCheck, StarsCoverTheFieldOnlyWhereTheFitRestsOnThem) {
    const CALrecord truth = Truth();
    struct Case {
        const char* what;
        std::function<bool(double, double)> stars;
        bool keepsTheShape;
        bool covered;
    } cases[] = {
        {"a clear sky", [](double, double) { return true; }, false, true},
        {"a clear sky with every other star", [n = 0](double, double) mutable { return ++n % 2 == 0; }, false, true},
        {"the left third clouded", [](double col, double) { return col > 213.0; }, false, false},
        {"the top half clouded", [](double, double row) { return row > 240.0; }, false, false},
        {"a corner clouded", [](double col, double row) { return col > 320.0 || row > 240.0; }, false, false},
        // The fit follows a star far out on its own, right or not: it rests on that star alone there.
        {"a corner clouded but for one star in it",
         [](double col, double row) { return col > 320.0 || row > 240.0 || (col < 40.0 && row < 40.0); }, false,
         false},
        {"two thirds clouded, keeping the shape", [](double col, double) { return col > 426.0; }, true, true},
        {"three stars spread over the frame, keeping the shape",
         [n = 0](double, double) mutable { return ++n % 100 == 1; }, true, true},
        {"three stars in a corner, keeping the shape", [n = 0](double, double) mutable { return ++n <= 3; }, true,
         false},
        {"two stars, keeping the shape", [n = 0](double, double) mutable { return ++n <= 2; }, true, false},
        {"nine stars for a cubic", [n = 0](double, double) mutable { return ++n % 33 == 0; }, false, false},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        CALrecord plate = truth;
        KeepStarsWhere(plate, c.stars);
        const FieldCover cover = StarsCoverTheField(plate, c.keepsTheShape ? &truth : nullptr);
        EXPECT_EQ(cover.Covered(), c.covered) << cover.gain << " at " << cover.col << ", " << cover.row;
    }
}

// The fit follows a star far out on its own, right or not, and carries it on past the star. With
// the corner of the sky beyond the others bare but for one star, that star covers the corner
// where the others predict it: right, or a few tenths of a pixel off. Off by a pixel (a centroid
// that a cloud's edge bent), it is left out and the corner is bare; so is a star found against
// the cleared edge of the image, however well it fits.
TEST(PlateCheck, AStarFarOutOnItsOwnCoversItsCornerOnlyWhereTheOthersBearItOut) {
    const CALrecord truth = Truth();
    auto others = [](double col, double row) { return col > 240.0 || row > 180.0; };
    struct Case {
        const char* what;
        double col, row;   // where the corner's star lies
        double offPixels;  // how far it is found from there
        bool covered;
    } cases[] = {
        {"no star in the corner", -1.0, -1.0, 0.0, false},
        {"a right star", 30.0, 25.0, 0.0, true},
        {"a star 0.3 pixels off", 30.0, 25.0, 0.3, true},
        {"a star a pixel off", 30.0, 25.0, 1.0, false},
        {"a right star against the cleared edge", 15.0, 15.0, 0.0, false},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        CALrecord plate = truth;
        KeepStarsWhere(plate, others);
        if (c.col >= 0.0) {
            CALstar& star = plate.stars[static_cast<size_t>(plate.nstars++)];
            star = CALstar{};
            double ra = 0.0, dec = 0.0;
            PixelToRADec(truth, c.col, c.row, ra, dec);
            star.ra = ra * kDegPerRad;
            star.dec = dec * kDegPerRad;
            star.col = c.col + c.offPixels;
            star.row = c.row;
        }
        const FieldCover cover = StarsCoverTheField(plate);
        EXPECT_EQ(cover.Covered(), c.covered) << cover.gain << " at " << cover.col << ", " << cover.row;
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

// A lens refocused since the previous plate (its distortion a third more or less), under a cloud
// over the left half: a plate that keeps the previous shape, fitted to the stars near the centre,
// fits them well and is more than a pixel wrong at the right edge. The stars of the whole clear
// half, which it pairs, refuse it; the same plate of an unchanged lens passes.
TEST(PlateCheck, AKeptShapeIsJudgedOnTheStarsOfTheWholeClearSky) {
    const CALrecord previous = caltest::TruthRecord({"previous lens", 80.0, 30.0, 12.0, 3.75, 1.2e-7});
    auto clearHalf = [](double col, double) { return col > 330.0; };
    for (double distortion : {1.2e-7, 1.6e-7, 0.8e-7}) {
        SCOPED_TRACE(distortion);
        const CALrecord lens = caltest::TruthRecord({"lens now", 80.0, 30.0, 12.0, 3.75, distortion});
        CALrecord kept = lens;  // fitted to the stars within 200 pixels of the centre alone
        KeepStarsWhere(kept, [&](double col, double row) {
            return clearHalf(col, row) && std::hypot(col - lens.colcen, row - lens.rowcen) < 200.0;
        });
        ASSERT_EQ(Calibrate_KeepingShape(kept, previous), 0);
        common::cal::Compute_Inverse_Poly(kept);
        const bool changed = distortion != 1.2e-7;
        EXPECT_EQ(caltest::WorstPixelError(kept, lens, 0.0) > 1.0, changed);

        auto ctx = Field(lens, clearHalf);
        // Its own stars, and every pair it makes, bear it out ...
        const PlateCheck byItsOwnStars = CheckPlateOverTheField(*ctx, kept, 30, &previous);
        EXPECT_TRUE(byItsOwnStars.confirmed) << byItsOwnStars.why;
        // ... the stars out to the edge of the clear half do not.
        const PlateCheck byTheSky = CheckPlateOverTheField(*ctx, kept, 30, &previous, true);
        EXPECT_EQ(byTheSky.confirmed, !changed) << byTheSky.why;
        if (changed) {
            EXPECT_NE(byTheSky.why.find("the previous plate's shape does not fit the stars of the clear sky"),
                      std::string::npos)
                << byTheSky.why;
        }
    }
}
