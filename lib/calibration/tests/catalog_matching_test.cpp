#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>

#include "lib/calibration/sky_conversions.h"
#include "lib/calibration/star_catalog.h"
#include "lib/calibration/star_finding.h"
#include "lib/calibration/star_matching.h"
#include "common/cal/plate_model.h"
#include "common/astro/time_coords.h"
#include "tests/support/temp_folder.h"

using common::astro::JulianDateTime;
using common::astro::LocalSiderealTime;
using common::astro::RADec2Standard;
using common::cal::CALrecord;

using namespace calibration;
using test_support::TempFolder;

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kRad = kPi / 180.0;

std::unique_ptr<CalContext> VOnlyContext() {
    auto ctx = std::make_unique<CalContext>();
    ctx->camera.spectralV = 1.0;
    Check_Image_Size(*ctx, 480, 640);
    return ctx;
}

}  // namespace

TEST(Passband, MagnitudeOfAVOnlyCameraIsVAgainstTheReference) {
    common::cal::CALcameraParameters camera;
    camera.spectralV = 1.0;
    EXPECT_NEAR(PassbandMagnitude(camera, 5.0, 0.7, 4.5, 4.2), 5.0 - 0.03, 1e-12);
    common::cal::CALcameraParameters mixed;
    mixed.spectralB = 0.25, mixed.spectralV = 0.25, mixed.spectralR = 0.25, mixed.spectralI = 0.25;
    // The reference star itself: B = V + (B-V) = 0.03, V = 0.03, R = 0.01, I = 6.85.
    EXPECT_NEAR(PassbandMagnitude(mixed, 0.03, 0.0, 0.01, 6.85), 0.0, 1e-12);
    double flux = PassbandFlux(mixed, 1.0, 2.0, 3.0, 4.0);
    double expected = 0.25 * (6.4e-11 * std::pow(10.0, -0.4) + 3.67e-11 * std::pow(10.0, -0.8) +
                              1.92e-11 * std::pow(10.0, -1.2) + 9.39e-12 * std::pow(10.0, -1.6));
    EXPECT_NEAR(flux, expected, 1e-24);
}

TEST(Catalog, ConeEdgesAreStrictAndOddLinesAreHandled) {
    TempFolder folder;
    auto ctx = VOnlyContext();
    Catalog_Sky_Cone(*ctx, 5.0 * kRad, 0.0, 30.0 * kRad);
    const int low = ctx->coneLowest[0], high = ctx->coneHighest[0];
    ASSERT_LT(low, high);
    std::ofstream out(folder / "STARS8TH_VBVRI.txt", std::ios::binary);
    out << "0.2 " << low << " 5.0 0.5 4.6 4.3\n"                 // on the lowest edge: skipped
        << "0.2 " << high << " 5.1 0.5 4.6 4.3\r\n"              // on the highest edge: skipped
        << "0.2 " << low + 0.01 << " 5.2 0.5 4.6 4.3\n"          // inside: kept
        << "360.0 30.0 4.0 0.5 4.6 4.3\n"                        // RA 360 is RA 0: kept
        << "-0.3 30.0 4.5 0.5 4.6 4.3\n"                         // RA -0.3 is 359.7: kept
        << "nan 30.0 4.5 0.5 4.6 4.3\n"                          // not finite: skipped
        << "1e300 10.0 4.5 0.5 4.6 4.3\n"                        // no RA: skipped
        << "-1e18 10.0 4.5 0.5 4.6 4.3\n"                        // no RA: skipped
        << "395824185999360.25 10.0 4.2 0.5 4.6 4.3\n"           // 0.25 + 360 x 2^40: skipped
        << "this line does not scan\n"                           // skipped, counted
        << "0.1 30.0 11.0 0.5 4.6 4.3\n"                         // fainter than 10: not kept
        << "\n";
    out.close();
    ctx->catalogPath = folder / "STARS8TH_VBVRI.txt";
    testing::internal::CaptureStdout();
    int n = Read_Star_Catalog(*ctx);
    std::string printed = testing::internal::GetCapturedStdout();
    ASSERT_EQ(n, 3);
    EXPECT_NE(printed.find("Skipped 5 catalog lines"), std::string::npos) << printed;
    EXPECT_NE(printed.find("\n Magnitude Limit for Catalog Display = 10.000000\n"), std::string::npos);
    // Brightest first.
    EXPECT_NEAR(ctx->catalog[0].V, 4.0, 1e-12);
    EXPECT_NEAR(ctx->catalog[0].ra, 0.0, 1e-12);
    EXPECT_NEAR(ctx->catalog[1].ra, 359.7 * kRad, 1e-12);
    EXPECT_NEAR(ctx->catalog[2].V, 5.2, 1e-12);
    EXPECT_EQ(ctx->catalog[0].flag, 1);
}

TEST(Catalog, MoreThan3000StarsLowerTheLimit) {
    TempFolder folder;
    auto ctx = VOnlyContext();
    Catalog_Sky_Cone(*ctx, 20.0 * kRad, 100.0 * kRad, 0.0);
    std::ofstream out(folder / "cat.txt");
    for (int i = 0; i < 3500; ++i)
        out << 100.0 + (i % 50) * 0.2 - 5.0 << " " << (i / 50) * 0.1 - 3.5 << " " << 5.0 + i * 0.0014 << " 0.6 4.6 4.3\n";
    out.close();
    ctx->catalogPath = folder / "cat.txt";
    int n = Read_Star_Catalog(*ctx);
    EXPECT_LT(n, 3000);
    EXPECT_LT(ctx->magnitudeLimit, 10.0);
    EXPECT_GT(ctx->magnitudeLimit, 5.0);
    for (int i = 0; i < n; ++i) {
        EXPECT_LE(ctx->catalog[static_cast<size_t>(i)].passbandMag, ctx->magnitudeLimit + 1e-12);
        if (i > 0) {
            EXPECT_LE(ctx->catalog[static_cast<size_t>(i - 1)].passbandMag, ctx->catalog[static_cast<size_t>(i)].passbandMag);
        }
    }
}

// Catalog lines whose numbers are not finite or beyond any real star (V = -1000 overflows the
// passband flux to a magnitude of -inf) are skipped and counted, so that a field flooded with
// them can neither hang the limit lowering nor push out the real stars. (A camera sensitive in
// every band: one blind to a band makes 0 times an infinite flux, which is skipped already.) Run in a child with an
// alarm: a reading that never ends fails the test instead of stopping the suite.
TEST(CatalogDeath, AbsurdLinesAreSkippedAndCannotHangTheReading) {
    TempFolder folder;
    std::ofstream out(folder / "STARS8TH_VBVRI.txt", std::ios::binary);
    for (int i = 0; i < 3000; ++i) out << 100.0 + (i % 60) * 0.1 << " " << (i / 60) * 0.1 << " -1000 0.5 4.6 4.3\n";
    out << "100.5 1.0 -inf 0.5 4.6 4.3\n"
        << "100.5 1.0 5.0 inf 4.6 4.3\n"
        << "100.5 1.0 5.0 0.5 -1e308 4.3\n"
        << "100.5 1.0 5.0 0.5 4.6 1e300\n"
        << "100.5 95.0 5.0 0.5 4.6 4.3\n"   // a declination beyond the pole
        << "100.5 2.0 6.0 0.5 99.99 99.99\n"  // the placeholder of a band not measured: kept
        << "101.0 3.0 -1.4 0.0 -1.4 -1.4\n";  // as bright as the brightest star: kept
    out.close();
    EXPECT_EXIT(
        {
            ::alarm(120);
            auto ctx = VOnlyContext();
            ctx->camera.spectralB = ctx->camera.spectralV = ctx->camera.spectralR = ctx->camera.spectralI = 0.25;
            Catalog_Sky_Cone(*ctx, 10.0 * kRad, 100.0 * kRad, 0.0);
            ctx->catalogPath = folder / "STARS8TH_VBVRI.txt";
            testing::internal::CaptureStdout();
            const int n = Read_Star_Catalog(*ctx);
            const std::string printed = testing::internal::GetCapturedStdout();
            std::fprintf(stderr, "stars %d limit %.2f brightest V %.2f skip %d", n, ctx->magnitudeLimit,
                         ctx->catalog[0].V, printed.find("Skipped 3005 catalog lines") != std::string::npos);
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "stars 2 limit 10.00 brightest V -1.40 skip 1");
}

TEST(CatalogDeath, MissingCatalogEndsWithCodeOne) {
    auto ctx = VOnlyContext();
    ctx->catalogPath = "/nonexistent/STARS8TH_VBVRI.txt";
    EXPECT_EXIT(Read_Star_Catalog(*ctx), ::testing::ExitedWithCode(1), "");
}

TEST(Projection, ConformalAndPlateModelsAgree) {
    auto ctx = VOnlyContext();
    PlateState& p = ctx->plate;
    p.raCenter = 80.0 * kRad, p.decCenter = 20.0 * kRad;
    p.scaleRad = 3.5 / 60.0 * kRad;
    p.roll = 0.3;
    p.latitude = 45.0 * kRad, p.lst = 80.0 * kRad;  // the centre near the meridian, high up
    ctx->catalogCount = 0;
    for (int i = 0; i < 40; ++i) {
        CatalogStar& c = ctx->catalog[static_cast<size_t>(ctx->catalogCount++)];
        c.ra = (80.0 + (i % 8 - 4) * 6.0) * kRad;
        c.dec = (20.0 + (i / 8 - 2) * 2.5) * kRad;
    }
    Project_Catalog_Conformal(*ctx);
    std::vector<CatalogStar> conformal(ctx->catalog.begin(), ctx->catalog.begin() + 40);
    CALrecord cal;
    const double a = p.scaleRad * std::cos(p.roll), b = p.scaleRad * std::sin(p.roll);
    cal.Xcoef[1] = a, cal.Xcoef[2] = b, cal.Ycoef[1] = -b, cal.Ycoef[2] = a;
    cal.colcen = ctx->ccol, cal.rowcen = ctx->crow;
    cal.fitOrder = 1;
    Project_Catalog_Plate(*ctx, cal);
    int inside = 0;
    for (int i = 0; i < 40; ++i) {
        EXPECT_NEAR(ctx->catalog[static_cast<size_t>(i)].col, conformal[static_cast<size_t>(i)].col, 1e-6);
        EXPECT_NEAR(ctx->catalog[static_cast<size_t>(i)].row, conformal[static_cast<size_t>(i)].row, 1e-6);
        EXPECT_EQ(ctx->catalog[static_cast<size_t>(i)].flag, conformal[static_cast<size_t>(i)].flag);
        inside += conformal[static_cast<size_t>(i)].flag;
    }
    EXPECT_GT(inside, 10);
    EXPECT_LT(inside, 40);
}

TEST(Projection, StarInsideTheImageButBelowTheHorizonHasFlagZero) {
    auto ctx = VOnlyContext();
    PlateState& p = ctx->plate;
    p.scaleRad = 3.5 / 60.0 * kRad;
    p.latitude = 45.0 * kRad;
    p.longitude = 20.0 * kRad;
    p.year = 2026, p.month = 12, p.day = 14, p.hour = 2;
    p.lst = LocalSiderealTime(JulianDateTime(2026, 12, 14, 2, 0, 0, 0), 20.0) * kRad;
    // The centre on the horizon due north: the lower half of the image lies below it.
    AzEl2RADec_Site(p, 0.0, 0.0, p.raCenter, p.decCenter);
    ctx->catalogCount = 2;
    double ra, dec;
    AzEl2RADec_Site(p, 0.0, 5.0 * kRad, ra, dec);
    ctx->catalog[0].ra = ra, ctx->catalog[0].dec = dec;
    AzEl2RADec_Site(p, 0.0, -5.0 * kRad, ra, dec);
    ctx->catalog[1].ra = ra, ctx->catalog[1].dec = dec;
    p.roll = Field_Roll_From_Horizon(*ctx, p.raCenter, p.decCenter);
    Project_Catalog_Conformal(*ctx);
    EXPECT_EQ(ctx->catalog[0].flag, 1);
    EXPECT_GE(ctx->catalog[1].row, 0.0);
    EXPECT_LT(ctx->catalog[1].row, 480.0);
    EXPECT_EQ(ctx->catalog[1].flag, 0);
    // A level horizon: both stars lie on the image's vertical through the centre.
    EXPECT_NEAR(ctx->catalog[0].col, ctx->ccol, 0.5);
    EXPECT_NEAR(ctx->catalog[1].col, ctx->ccol, 0.5);
    EXPECT_LT(ctx->catalog[0].row, ctx->catalog[1].row);
}

TEST(Matching, PairsBelowTwelveSquaredPixelsOnly) {
    auto ctx = VOnlyContext();
    ctx->foundCount = 2;
    ctx->found[0].flag = 1, ctx->found[0].x = 100.0, ctx->found[0].y = 50.0, ctx->found[0].flux = 500;
    ctx->found[1].flag = 1, ctx->found[1].x = -100.0, ctx->found[1].y = -50.0, ctx->found[1].flux = 400;
    ctx->catalogCount = 3;
    ctx->catalog[0].x = 100.0 + std::sqrt(11.99), ctx->catalog[0].y = 50.0;   // pairs
    ctx->catalog[1].x = -100.0, ctx->catalog[1].y = -50.0 + std::sqrt(12.0);  // d2 = 12: no pair
    ctx->catalog[2].x = 100.0, ctx->catalog[2].y = 50.0 - 1.0;                // pairs with the same found star
    for (int i = 0; i < 3; ++i) ctx->catalog[static_cast<size_t>(i)].passbandMag = 4.0 + i;
    // No unfilled slot may pair: a catalog star at the image centre finds no phantom star there.
    ctx->catalogCount = 4;
    ctx->catalog[3].x = 0.0, ctx->catalog[3].y = 0.0, ctx->catalog[3].passbandMag = 7.0;
    int n = Auto_Match_Stars(*ctx, ctx->catalogCount);
    ASSERT_EQ(n, 2);
    EXPECT_NEAR(ctx->pairs[0].col, ctx->ccol + 100.0, 1e-12);
    EXPECT_NEAR(ctx->pairs[0].row, ctx->crow - 50.0, 1e-12);
    EXPECT_EQ(ctx->pairs[1].catalogIndex, 2);
}

TEST(Photometry, MedianLimitClampsFaintStarsAndEmptySelectionsGiveZero) {
    auto ctx = VOnlyContext();
    for (int i = 0; i < 4; ++i) {
        StarPair& p = ctx->pairs[static_cast<size_t>(i)];
        p.V = 25.0 + i;  // beyond the 200 bins
        p.BV = 0.5;
        p.logInt = 2.0;
    }
    Photometry_Fit(*ctx, 4);
    EXPECT_NEAR(ctx->phot.magnitudeLimit, 19.9, 1e-12);
    EXPECT_EQ(ctx->phot.A, 0.0);
    EXPECT_EQ(ctx->phot.C, 0.0);
    EXPECT_EQ(ctx->phot.B, -2.5);

    ctx->camera.gamma = 1.0;
    for (int i = 0; i < 4; ++i) ctx->pairs[static_cast<size_t>(i)].V = 3.0 + i;
    Photometry_Fit(*ctx, 4);
    // The running count first exceeds 4 / 2 at the bin of V = 5.
    EXPECT_NEAR(ctx->phot.magnitudeLimit, 5.0, 1e-12);
    // V = 3 and 4 lie strictly below it: A = mean of V + 2.5 (2 - 0).
    EXPECT_NEAR(ctx->phot.A, 3.5 + 2.5 * 2.0, 1e-12);
}

TEST(SkyConversions, NormalizeDegreesTable) {
    struct Row { double in, out; } rows[] = {{360.0, 360.0}, {0.0, 0.0}, {-1.0, 359.0}, {725.0, 5.0},
                                            {-725.0, 355.0}, {1e6 + 10.0, 290.0}};
    for (const auto& row : rows) {
        double out = 0;
        EXPECT_EQ(Normalize_Degrees(row.in, out), 0);
        EXPECT_NEAR(out, row.out, 1e-6) << row.in;
    }
    double out = 0;
    EXPECT_EQ(Normalize_Degrees(INFINITY, out), -1);
    EXPECT_EQ(Normalize_Degrees(-INFINITY, out), -1);
    EXPECT_EQ(Normalize_Degrees(NAN, out), -1);
}

TEST(SkyConversions, HorizonRoundTripAndStandardCoordinates) {
    PlateState p;
    p.latitude = 0.7, p.lst = 1.3;
    for (double az : {0.1, 1.5, 3.0, 5.9})
        for (double el : {-0.2, 0.3, 1.2}) {
            double ra, dec, az2, el2;
            AzEl2RADec_Site(p, az, el, ra, dec);
            RADec2AzEl_Site(p, ra, dec, az2, el2);
            EXPECT_NEAR(std::remainder(az2 - az, 2 * kPi), 0.0, 1e-9);
            EXPECT_NEAR(el2, el, 1e-9);
        }
    double ra, dec, X, Y;
    Standard2RADec_Cal(0.05, -0.03, 6.2, 0.4, ra, dec);
    RADec2Standard(ra, dec, 6.2, 0.4, X, Y);
    EXPECT_NEAR(X, 0.05, 1e-12);
    EXPECT_NEAR(Y, -0.03, 1e-12);
}
