#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>

#include "lib/calibration/plate_fits.h"
#include "lib/calibration/tests/truth_plates.h"
#include "common/station/camera_sites.h"
#include "common/cal/plate_model.h"
#include "lib/calibration/sky_conversions.h"
#include "common/astro/time_coords.h"
#include "tests/support/temp_folder.h"
#include <unistd.h>

using common::cal::CALrecord;
using common::cal::CALstar;
using common::cal::Polyxy2Standard;
using common::cal::ReadCALfile;
using common::station::CameraSiteRecord;

using namespace calibration;
using caltest::TruthCase;

namespace {

const TruthCase kTruths[] = {
    {"linear", 120.0, 30.0, 0.0, 3.5, 0.0},
    {"roll37", 200.0, -20.0, 37.0, 3.5, 0.0},
    {"cubic", 60.0, 45.0, 12.0, 3.5, 2.0e-7},
    {"dec85", 10.0, 85.0, -20.0, 3.5, 1.0e-7},
    {"ra359.8", 359.8, 10.0, 5.0, 3.5, 1.0e-7},
};

// The starting record: the truth's camera, site and centre pixel, the centre 0.5 degree off.
std::unique_ptr<CALrecord> Start(const CALrecord& truth) {
    auto cal = std::make_unique<CALrecord>();
    cal->camera = truth.camera;
    cal->latitudeDeg = truth.latitudeDeg;
    cal->longitudeDeg = truth.longitudeDeg;
    cal->lstDeg = truth.lstDeg;
    cal->colcen = truth.colcen;
    cal->rowcen = truth.rowcen;
    cal->raCenterDeg = truth.raCenterDeg + 0.5;
    cal->decCenterDeg = truth.decCenterDeg - 0.5;
    return cal;
}

void ExpectModelsEqual(const CALrecord& fit, const CALrecord& truth, int nterms) {
    static const int degree[10] = {0, 1, 1, 2, 2, 2, 3, 3, 3, 3};
    const double L = std::fmax(truth.colcen, truth.rowcen);
    const double linear = std::hypot(truth.Xcoef[1], truth.Xcoef[2]);
    for (int i = 0; i < nterms; ++i) {
        // Relative to the coefficient, or to what a coefficient of its degree gives at the edge.
        double ref = linear * std::pow(L, 1 - degree[i]);
        EXPECT_NEAR(fit.Xcoef[i], truth.Xcoef[i], 1e-8 * (std::fabs(truth.Xcoef[i]) + ref)) << "X term " << i;
        EXPECT_NEAR(fit.Ycoef[i], truth.Ycoef[i], 1e-8 * (std::fabs(truth.Ycoef[i]) + ref)) << "Y term " << i;
    }
}

}  // namespace

class TruthFits : public ::testing::TestWithParam<TruthCase> {};

TEST_P(TruthFits, CubicFitOnExactPositionsRecoversThePlate) {
    const CALrecord truth = caltest::TruthRecord(GetParam());
    auto cal = Start(truth);
    caltest::GridStars(truth, *cal, 8, 6);
    ASSERT_EQ(Calibrate_Cubic(*cal), 0);
    EXPECT_EQ(cal->fitOrder, 3);
    ExpectModelsEqual(*cal, truth, 10);
    double dra = std::remainder(cal->raCenterRad - truth.raCenterRad, 2 * caltest::kPi);
    EXPECT_LT(std::fabs(dra) * std::cos(truth.decCenterRad), 1e-9);
    EXPECT_NEAR(cal->decCenterRad, truth.decCenterRad, 1e-9);
    EXPECT_LT(cal->meanOC, 1e-3);
    EXPECT_NEAR(cal->plateScaleArcmin, 3.5, 0.01);
}

TEST_P(TruthFits, LinearFitRecoversALinearPlate) {
    TruthCase t = GetParam();
    t.cubic = 0.0;
    const CALrecord truth = caltest::TruthRecord(t);
    auto cal = Start(truth);
    caltest::GridStars(truth, *cal, 5, 4);
    ASSERT_EQ(Calibrate_Linear(*cal), 0);
    EXPECT_EQ(cal->fitOrder, 1);
    ExpectModelsEqual(*cal, truth, 3);
    EXPECT_LT(cal->meanOC, 1e-3);
    EXPECT_NEAR(cal->plateRollDeg, -t.rollDeg, 1e-3);  // atan2(-Y, X): the opposite turn
}

// A camera turned by 2.5 degrees, its scale 3 % off and its pointing moved, seen through a
// third of the frame: the fit that keeps the previous plate's shape recovers the plate over the
// whole frame. A previous plate about another centre pixel (320, 240) is taken about this one
// first: moving the tangent point by that half pixel alone would leave 0.15 pixel.
TEST_P(TruthFits, KeepingTheShapeRecoversATurnedScaledMovedPlateFromAThirdOfTheFrame) {
    struct Row {
        double colcen, rowcen;  // the previous plate's centre pixel
        double pixels;          // the largest error allowed over the frame
    } rows[] = {{319.5, 239.5, 1e-3}, {320.0, 240.0, 0.02}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.colcen);
        CALrecord previous = caltest::TruthRecord(GetParam());
        previous.colcen = row.colcen;
        previous.rowcen = row.rowcen;
        CALrecord sky = previous;
        Rotate_Plate_Coefs(2.5, sky);
        for (int k = 1; k < 10; ++k) {
            sky.Xcoef[k] *= 1.03;
            sky.Ycoef[k] *= 1.03;
        }
        sky.decCenterDeg += 0.3;
        sky.decCenterRad = sky.decCenterDeg / kDegPerRad;
        common::cal::Compute_Inverse_Poly(sky);
        auto cal = Start(sky);
        cal->colcen = 319.5;
        cal->rowcen = 239.5;
        CALrecord grid = sky;
        caltest::GridStars(sky, grid, 20, 15);
        cal->nstars = 0;
        for (int k = 0; k < grid.nstars; ++k)
            if (grid.stars[static_cast<size_t>(k)].col < 213.0)
                cal->stars[static_cast<size_t>(cal->nstars++)] = grid.stars[static_cast<size_t>(k)];
        ASSERT_EQ(Calibrate_KeepingShape(*cal, previous), 0);
        EXPECT_EQ(cal->fitOrder, row.colcen == 319.5 ? previous.fitOrder : 3);
        EXPECT_LT(caltest::WorstPixelError(*cal, sky, 0.0), row.pixels);
        // The refinement refits the same way.
        ASSERT_EQ(Calibrate_Refinement(*cal, &previous), 0);
        EXPECT_LT(caltest::WorstPixelError(*cal, sky, 0.0), row.pixels);
    }
}

TEST(PlateFits, KeepingAShapeOfNoKnownOrderOrFromTwoStarsIsRefused) {
    const CALrecord truth = caltest::TruthRecord(kTruths[2]);
    CALrecord unknown = truth;
    unknown.fitOrder = 4;
    struct Row { const CALrecord& shape; int stars; } rows[] = {{unknown, 12}, {truth, 2}};
    for (const Row& row : rows) {
        auto cal = Start(truth);
        caltest::GridStars(truth, *cal, 4, 3);
        cal->nstars = row.stars;
        cal->Xcoef[1] = 123.0;  // a previous model that a refused fit must leave alone
        EXPECT_EQ(Calibrate_KeepingShape(*cal, row.shape), 1);
        EXPECT_EQ(cal->Xcoef[1], 123.0);
    }
}

INSTANTIATE_TEST_SUITE_P(Plates, TruthFits, ::testing::ValuesIn(kTruths),
                         [](const auto& info) {
                             std::string n = info.param.name;
                             for (char& c : n)
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             return n;
                         });

TEST(PlateFits, StarMinimaOfBothFits) {
    const CALrecord truth = caltest::TruthRecord(kTruths[1]);
    struct Row { int stars; bool cubic; int expected; } rows[] = {{2, false, 1}, {3, false, 0}, {9, true, 1}, {10, true, 0}};
    for (const auto& row : rows) {
        auto cal = Start(truth);
        caltest::GridStars(truth, *cal, 4, 4);
        cal->nstars = row.stars;
        cal->Xcoef[1] = 123.0;  // a previous model that a refused fit must leave alone
        int status = row.cubic ? Calibrate_Cubic(*cal) : Calibrate_Linear(*cal);
        EXPECT_EQ(status, row.expected) << row.stars << " stars";
        if (status != 0) {
            EXPECT_EQ(cal->Xcoef[1], 123.0);
        }
    }
}

TEST(PlateFits, StarsAllAtOnePixelAreAFailedFitNotNaN) {
    const CALrecord truth = caltest::TruthRecord(kTruths[0]);
    auto cal = Start(truth);
    caltest::GridStars(truth, *cal, 3, 2);
    for (int i = 0; i < cal->nstars; ++i) cal->stars[static_cast<size_t>(i)] = cal->stars[0];
    int status = Calibrate_Linear(*cal);
    if (status == 0) {
        EXPECT_TRUE(std::isfinite(cal->raCenterDeg));
    }
}

TEST(PlateFits, TiltIsWrappedWhenTheFieldFacesNorth) {
    // A camera looking just west of north: the point 10 pixels to the side of the centre lies
    // across azimuth 0/360. Its tilt must be that of the same camera turned a little east, where
    // no wrap happens.
    PlateState site;
    site.latitude = 45.0 * caltest::kPi / 180.0;
    site.lst = 30.0 * caltest::kPi / 180.0;
    double tilts[2];
    const double azimuths[2] = {359.9, 0.2};
    for (int k = 0; k < 2; ++k) {
        double ra, dec;
        AzEl2RADec_Site(site, azimuths[k] * caltest::kPi / 180.0, 20.0 * caltest::kPi / 180.0, ra, dec);
        TruthCase t{"north", ra * 180.0 / caltest::kPi, dec * 180.0 / caltest::kPi, 0.0, 3.5, 0.0};
        CALrecord truth = caltest::TruthRecord(t);
        truth.latitudeDeg = 45.0;
        truth.lstDeg = 30.0;
        auto cal = Start(truth);
        caltest::GridStars(truth, *cal, 4, 4);
        ASSERT_EQ(Calibrate_Linear(*cal), 0);
        tilts[k] = cal->cameraTiltDeg;
        EXPECT_NEAR(cal->azimCenterDeg, std::fmod(azimuths[k] + 360.0, 360.0), 1e-3) << k;
    }
    EXPECT_NEAR(tilts[0], tilts[1], 1.0);
    EXPECT_LT(std::fabs(tilts[0]), 10.0);
}

TEST(PlateFits, RefinementKeepsTwoPerQuadrantAndDropsTheStrictOutliers) {
    // A fitted record whose O-C values are set by hand: the pass reads the record's mean and
    // deviation and the stars' O-C, then refits what it kept.
    const CALrecord truth = caltest::TruthRecord(kTruths[0]);
    auto cal = Start(truth);
    caltest::GridStars(truth, *cal, 6, 4);  // 24 stars, 6 per quadrant
    ASSERT_EQ(Calibrate_Linear(*cal), 0);
    for (int i = 0; i < cal->nstars; ++i) cal->stars[static_cast<size_t>(i)].oc = 0.1;
    cal->meanOC = 1.0;
    cal->sigmaOC = 0.5;
    // Quadrant 0 (top left): every one of its stars an outlier: it keeps 2 of its 6.
    // One star elsewhere exactly at mean + deviation: dropped (the keep test is strict).
    int equalIndex = -1;
    for (int i = 0; i < cal->nstars; ++i) {
        CALstar& s = cal->stars[static_cast<size_t>(i)];
        bool q0 = s.row < cal->rowcen && s.col < cal->colcen;
        if (q0) s.oc = 9.0;
        else if (equalIndex < 0 && s.row >= cal->rowcen && s.col >= cal->colcen) {
            s.oc = 1.5;
            equalIndex = i;
        }
    }
    ASSERT_GE(equalIndex, 0);
    ASSERT_EQ(Calibrate_Refinement(*cal), 0);
    EXPECT_EQ(cal->nstars, 24 - 4 - 1);
    int q0 = 0;
    for (int i = 0; i < cal->nstars; ++i) {
        const CALstar& s = cal->stars[static_cast<size_t>(i)];
        q0 += s.row < cal->rowcen && s.col < cal->colcen;
    }
    EXPECT_EQ(q0, 2);
}

TEST(PlateFits, RefinementThatCannotRefitLeavesTheRecordAsItWas) {
    const CALrecord truth = caltest::TruthRecord(kTruths[2]);
    auto cal = Start(truth);
    caltest::GridStars(truth, *cal, 4, 3);  // 12 stars, 3 per quadrant
    ASSERT_EQ(Calibrate_Cubic(*cal), 0);
    for (int i = 0; i < cal->nstars; ++i) cal->stars[static_cast<size_t>(i)].oc = 5.0;
    cal->meanOC = 1.0;
    cal->sigmaOC = 0.1;
    const double x1 = cal->Xcoef[1];
    // Each quadrant drops one star: 8 left, too few for the cubic refit.
    EXPECT_EQ(Calibrate_Refinement(*cal), 1);
    EXPECT_EQ(cal->nstars, 12);
    EXPECT_EQ(cal->Xcoef[1], x1);
    EXPECT_EQ(cal->meanOC, 1.0);
}

TEST(PlateFitsDeath, RefinementOfOrderTwoEndsTheProgram) {
    const CALrecord truth = caltest::TruthRecord(kTruths[0]);
    auto cal = Start(truth);
    caltest::GridStars(truth, *cal, 4, 4);
    cal->fitOrder = 2;
    EXPECT_EXIT(Calibrate_Refinement(*cal), ::testing::ExitedWithCode(1), "");
}

TEST(PlateFits, RotationByThetaThenMinusThetaRestoresTheModel) {
    CALrecord cal = caltest::TruthRecord(kTruths[2]);
    CALrecord original = cal;
    Rotate_Plate_Coefs(0.0, cal);
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(cal.Xcoef[i], original.Xcoef[i]);
        EXPECT_EQ(cal.Ycoef[i], original.Ycoef[i]);
    }
    for (double theta : {0.1, -7.0, 37.0, 180.0}) {
        Rotate_Plate_Coefs(theta, cal);
        Rotate_Plate_Coefs(-theta, cal);
        for (int i = 0; i < 10; ++i) {
            EXPECT_NEAR(cal.Xcoef[i], original.Xcoef[i], 1e-12 * std::fabs(original.Xcoef[1]) + 1e-14 * std::fabs(original.Xcoef[i]));
            EXPECT_NEAR(cal.Ycoef[i], original.Ycoef[i], 1e-12 * std::fabs(original.Xcoef[1]) + 1e-14 * std::fabs(original.Ycoef[i]));
        }
    }
    EXPECT_EQ(cal.inverseValid, 1);
}

TEST(PlateFits, RotationTurnsThePixelAxes) {
    // Rotating a linear model by 90 degrees: the sky point of pixel offset (x, y) becomes that
    // of (y, -x) under the old model (x = c x' + s y', y = -s x' + c y').
    CALrecord cal = caltest::TruthRecord(kTruths[1]);
    CALrecord original = cal;
    Rotate_Plate_Coefs(90.0, cal);
    double X1, Y1, X0, Y0;
    Polyxy2Standard(cal, cal.colcen + 30.0, cal.rowcen - 20.0, X1, Y1);  // x' = 30, y' = 20
    Polyxy2Standard(original, original.colcen + 20.0, original.rowcen + 30.0, X0, Y0);  // x = 20, y = -30
    EXPECT_NEAR(X1, X0, 1e-12);
    EXPECT_NEAR(Y1, Y0, 1e-12);
}

TEST(PlateFits, WrittenCalFileIsReadBack) {
    const CALrecord truth = caltest::TruthRecord(kTruths[2]);
    auto cal = Start(truth);
    caltest::GridStars(truth, *cal, 8, 6);
    ASSERT_EQ(Calibrate_Cubic(*cal), 0);
    cal->year = 2026, cal->month = 12, cal->day = 14, cal->hour = 1, cal->minute = 2, cal->second = 3;
    cal->frameRate = 30.0;
    const test_support::TempFolder temp;
    const std::filesystem::path& folder = temp.Path();
    common::cal::CALcameraParameters camera;
    camera.cameraDescription = "Test camera";
    camera.lensDescription = "Test lens";
    camera.spectralV = 1.0;
    WriteCALfile(camera, *cal, {1.2, 6.0}, folder.string() + "/");
    auto path = folder / "CAL_000042_20261214_010203_000.txt";
    ASSERT_TRUE(std::filesystem::exists(path));
    auto back = std::make_unique<CALrecord>();
    CameraSiteRecord site;
    ReadCALfile(path.string(), *back, site);
    EXPECT_EQ(back->fitOrder, 3);
    EXPECT_EQ(back->nstars, cal->nstars);
    // The model read back maps every pixel to the truth's sky point (to the printed precision).
    for (double c : {20.0, 320.0, 600.0})
        for (double r : {20.0, 240.0, 460.0}) {
            double ra, dec, raT, decT;
            PixelToRADec(*back, c, r, ra, dec);
            PixelToRADec(truth, c, r, raT, decT);
            EXPECT_LT(AngularDistance(ra, dec, raT, decT) * kDegPerRad * 60.0 / 3.5, 0.01) << c << " " << r;
        }
}

TEST(PlateFitsDeath, UnwritableCalFileEndsWithCodeOne) {
    const CALrecord truth = caltest::TruthRecord(kTruths[0]);
    EXPECT_EXIT(WriteCALfile({}, truth, {1.2, 6.0}, "/nonexistent/folder/"), ::testing::ExitedWithCode(1), "");
}
