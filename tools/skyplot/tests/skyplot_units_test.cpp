// SkyPlot's pieces as tables: palette, projection against ERFA, local midnight against ERFA's
// sun, track speeds and colours, the association's short tracks, the star subset's cap.
#include <erfa.h>
#include <erfam.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/text/text_lines.h"
#include "common/astro/time_coords.h"
#include "tests/support/files.h"
#include "tests/support/temp_folder.h"
#include "tools/skyplot/gnomic_plot.h"
#include "tools/skyplot/sky_night.h"
#include "tools/skyplot/star_subset.h"

using common::detections::FTPMeteorRecord;
using common::showers::IMOshowerRecord;

namespace {

using namespace skyplot;

// With false the palette is in colour mode; the table checks only sample indices, with index 0
// black, index 1 a dark grey and index 255 white.
TEST(SkyPlotPalette, ColourModeHasItsTellingEntriesAndBlackOnWhiteIsPlain) {
    GnomicPlot plot;
    Gnomic_Palette(false, plot);
    struct Entry {
        int i, r, g, b;
    };
    for (const Entry& e : std::vector<Entry>{{0, 0, 0, 0},       {1, 32, 32, 32},     {2, 0, 9, 255},
                                             {26, 0, 126, 255},  {52, 0, 253, 255},   {104, 0, 255, 2},
                                             {128, 114, 255, 0}, {157, 255, 254, 0},  {209, 255, 0, 0},
                                             {254, 255, 0, 219}, {255, 255, 255, 255}}) {
        EXPECT_EQ(plot.palette.red[e.i], e.r) << e.i;
        EXPECT_EQ(plot.palette.green[e.i], e.g) << e.i;
        EXPECT_EQ(plot.palette.blue[e.i], e.b) << e.i;
    }
    // The second call reuses the same plot, so all 256 entries are checked to show that
    // black-on-white overwrites every colour the first call set, leaving only index 0 white.
    Gnomic_Palette(true, plot);
    for (int i = 0; i < 256; ++i) {
        const int want = i == 0 ? 255 : 0;
        EXPECT_EQ(plot.palette.red[i], want) << i;
        EXPECT_EQ(plot.palette.green[i], want) << i;
        EXPECT_EQ(plot.palette.blue[i], want) << i;
    }
}

// The cases cover both hemispheres, so both rolls are tested, along with a centre near each pole
// and an RA that wraps past 360.
TEST(SkyPlotProjection, AgreesWithErfaForBothRollsAndRefusesPointsBehind) {
    struct Case {
        double ra0, dec0, ra, dec;  // degrees
    };
    const std::vector<Case> cases = {{82.0, 45.0, 95.0, 50.0},   {82.0, 45.0, 60.0, 20.0}, {350.0, 89.0, 10.0, 70.0},
                                     {200.0, -30.0, 190.0, -45.0}, {10.0, -80.0, 300.0, -60.0}, {0.0, 0.0, 60.0, 25.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(common::text::Format("%g %g -> %g %g", c.ra0, c.dec0, c.ra, c.dec));
        GnomicPlot plot;
        Gnomic_PreparePlot(c.ra0 * ERFA_DD2R, c.dec0 * ERFA_DD2R, 70.0 * ERFA_DD2R, 6.0, plot);
        // Exact equality: the roll is 0 for a centre on or north of the equator and pi for a
        // southern centre.
        EXPECT_EQ(plot.roll, c.dec0 >= 0 ? 0.0 : 3.14159265358979323846);
        double xi = 0, eta = 0;
        // eraTpxes returns 0 only when the star projects normally onto the tangent plane, so a
        // nonzero status would make the reference itself meaningless.
        ASSERT_EQ(eraTpxes(c.ra * ERFA_DD2R, c.dec * ERFA_DD2R, c.ra0 * ERFA_DD2R, c.dec0 * ERFA_DD2R, &xi, &eta), 0);
        // ERFA's xi grows with RA (east): the chart puts east to the left when north is up.
        const double wantX = (c.dec0 >= 0 ? -xi : xi) / plot.scale, wantY = (c.dec0 >= 0 ? eta : -eta) / plot.scale;
        double x = 0, y = 0;
        ASSERT_TRUE(Gnomic_Project(c.ra * ERFA_DD2R, c.dec * ERFA_DD2R, plot.centreRA, plot.centreDec, plot.scale,
                                   plot.roll, x, y));
        // With a roll of pi both axes flip, which is why wantX and wantY above swap signs with the
        // hemisphere of the centre.
        EXPECT_NEAR(x, wantX, 1e-6);
        EXPECT_NEAR(y, wantY, 1e-6);
        // The antipode and a point 90 degrees off have no place on the chart.
        EXPECT_FALSE(Gnomic_Project((c.ra0 + 180.0) * ERFA_DD2R, -c.dec0 * ERFA_DD2R, plot.centreRA, plot.centreDec,
                                    plot.scale, plot.roll, x, y));
        int row = 0, col = 0;
        // For centre (a, d), the point (a + 180, 90 - d) is exactly 90 degrees away: cos of the
        // separation is sin d cos d - cos d sin d = 0.
        EXPECT_FALSE(Gnomic_Pixel(plot, (c.ra0 + 180.0) * ERFA_DD2R, (90.0 - c.dec0) * ERFA_DD2R, row, col));
    }
}

// ERFA's local apparent midnight nearest jd: when the hour angle of the sun (its mean-of-date RA
// against the mean sidereal time) is 180 degrees.
double ErfaSolarMidnight(double jd, double longitudeWestDeg) {
    // Five corrections refine the time; each step moves t by the hour angle's distance from 180
    // degrees, taken as a fraction of a day.
    double t = jd;
    for (int k = 0; k < 5; ++k) {
        double pvh[2][3], pvb[2][3], precession[3][3], sun[3];
        eraEpv00(t, 0.0, pvh, pvb);
        // Negating Earth's heliocentric position gives the sun's direction as seen from Earth's
        // centre.
        double toSun[3] = {-pvh[0][0], -pvh[0][1], -pvh[0][2]};
        eraPmat76(t, 0.0, precession);
        eraRxp(precession, toSun, sun);
        const double sunRA = std::atan2(sun[1], sun[0]);
        // Subtracting the west longitude from Greenwich mean sidereal time gives local sidereal
        // time, and the hour angle is that minus the sun's RA.
        const double hourAngle = eraGmst82(t, 0.0) - longitudeWestDeg * ERFA_DD2R - sunRA;
        // eraAnpm wraps into -pi..pi, so one step never exceeds half a day; for example, an hour
        // angle of 170 degrees moves t by 10/360 of a day, 40 minutes.
        t += eraAnpm(ERFA_DPI - hourAngle) / ERFA_D2PI;
    }
    return t;
}

TEST(SkyPlotMidnight, IsAWholeHourNearErfasSolarMidnight) {
    for (double jd : {2461388.625, 2461210.3}) {
        for (double westDeg : {0.0, 120.0, -150.0}) {
            SCOPED_TRACE(common::text::Format("JD %.3f, longitude %g W", jd, westDeg));
            // The literal is degrees to radians, so LocalMidnightJD takes the west longitude in
            // radians.
            const double j = LocalMidnightJD(jd, westDeg * 0.017453292522222223);
            EXPECT_NEAR(j * 24.0, std::round(j * 24.0), 1e-6) << "a whole hour";
            // The midnight found must lie within half a day of the JD it started from.
            EXPECT_LE(std::fabs(j - jd), 0.5);
            const double reference = ErfaSolarMidnight(j, westDeg);
            // Half an hour of rounding, and a few seconds for the short solar series.
            EXPECT_LE(std::fabs(j - reference) * 24.0, 0.5 + 0.002);
        }
    }
}

// The RA is the same for every segment, so the angular distance between two segments is just their
// Dec difference. frames and decs must be the same length.
FTPMeteorRecord Track(const std::vector<double>& frames, const std::vector<double>& decs, double ra = 80.0) {
    FTPMeteorRecord t;
    t.segments = static_cast<int32_t>(frames.size());
    // At 25 frames per second one frame lasts 0.04 s; in the first case, 2 degrees per frame gives
    // 50 deg/s.
    t.frameRate = 25.0;
    for (size_t k = 0; k < frames.size(); ++k) {
        t.frame[k] = frames[k];
        t.ra[k] = ra;
        t.dec[k] = decs[k];
        t.elevation[k] = 60.0;
    }
    return t;
}

TEST(SkyPlotTracks, SpeedsAndColoursIncludingShortTracks) {
    GnomicPlot plot;
    struct Case {
        const char* what;
        FTPMeteorRecord track;
        double speed;
        int colour;
    };
    // Case 2: frame 11 at 40.2 to frame 13 at 40.6 is 0.4 degrees in 0.08 s, so 5 deg/s, and the
    // jump to 45 is ignored. Two segments two frames apart: 0.8 / 0.08 = 10. A zero frame span
    // gives 0 rather than a division.
    const std::vector<Case> cases = {
        {"50 deg/s", Track({10, 11, 12, 13, 14}, {40, 42, 44, 46, 48}), 50.0, 254},
        {"5 deg/s from 2nd to 2nd-to-last", Track({10, 11, 12, 13, 14}, {40, 40.2, 40.4, 40.6, 45}), 5.0, 31},
        {"0 deg/s", Track({10, 11, 12, 13}, {40, 40, 40, 40}), 0.0, 2},
        {"3 segments: first to last", Track({10, 11, 12}, {40, 40.1, 40.4}), 5.0, 31},
        {"2 segments", Track({10, 12}, {40, 40.8}), 10.0, 63},
        {"2 segments at one frame", Track({10, 10}, {40, 41}), 0.0, 2},
        {"1 segment", Track({10}, {40}), 0.0, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_NEAR(TrackAngularSpeed(c.track), c.speed, 1e-4);
        EXPECT_EQ(SpeedColour(TrackAngularSpeed(c.track), plot), c.colour);
    }
}

// The shower's radiant is put at RA 80, Dec 80 in radians; further[] is filled only so that the
// record is complete.
TEST(SkyPlotTracks, FewerThanThreeSegmentsAreNeverAssociated) {
    IMOshowerRecord shower{};
    std::snprintf(shower.code, sizeof shower.code, "ABC");
    shower.currentRA = 80.0 / 57.2957795;
    shower.currentDec = 80.0 / 57.2957795;
    shower.further[0] = 90.0;
    shower.further[1] = 30.0;
    for (int n : {0, 1, 2}) {
        std::vector<double> frames, decs;
        for (int k = 0; k < n; ++k) {
            frames.push_back(10 + k);
            decs.push_back(40 + k);
        }
        std::string code;
        double distance = 0;
        // For 0, 1 and 2 segments the call returns -1 and writes the sporadic code with a distance
        // of 6.283, compared exactly.
        EXPECT_EQ(BestShowerForTrack(&shower, 1, code, distance, 2461388.625, 45.0, 75.0, Track(frames, decs)), -1);
        EXPECT_EQ(code, "SPO");
        EXPECT_EQ(distance, 6.283);
    }
}

TEST(SkyPlotStars, TheSubsetStaysBelow3000ByLoweringTheLimit) {
    test_support::TempFolder folder;
    const std::string path = folder / "STARS8TH_VBVRI.txt";
    std::string text;
    // 3500 stars within 10 degrees of (100, 20), V from 2.0 to 7.0, and a few outside.
    for (int k = 0; k < 3500; ++k) {
        // A 50 x 70 grid with 0.2 degree steps in RA and 0.1 in Dec. Its farthest corner is about
        // 6 degrees from the centre, so every grid star is in the field, and V rises by 5/3500 per
        // line.
        text += common::text::Format("%.4f %.4f %.3f 0.5 5.0 5.0\r\n", 100.0 + (k % 50) * 0.2 - 5.0, 20.0 + (k / 50) * 0.1 - 3.5,
                                     2.0 + 5.0 * k / 3500.0);
    }
    // These two lines lie 50 and 40 degrees from the centre, outside the 10 degree field, though
    // both are brighter than any grid star.
    text += "150.0 20.0 1.0 0.5 1.0 1.0\r\n100.0 60.0 1.0 0.5 1.0 1.0\r\n";
    test_support::WriteAll(path, text);
    // A limit of 8 would keep all 3500 grid stars, more than the cap, so the limit has to come
    // down to just under 7.
    const StarSubset subset = CatalogStarsSubsetVmag(path, 100.0 / kDegreesPerRadian, 20.0 / kDegreesPerRadian,
                                                     10.0 / kDegreesPerRadian, 8.0);
    EXPECT_LT(subset.stars.size(), 3000u);
    EXPECT_GT(subset.stars.size(), 2900u);
    EXPECT_LT(subset.limit, 7.0);
    // Stars come back sorted by ascending V, so the last one is the faintest kept.
    for (size_t k = 1; k < subset.stars.size(); ++k) ASSERT_LE(subset.stars[k - 1].V, subset.stars[k].V);
    EXPECT_LE(subset.stars.back().V, subset.limit);
    // Under the cap nothing is lowered.
    const StarSubset few = CatalogStarsSubsetVmag(path, 100.0 / kDegreesPerRadian, 20.0 / kDegreesPerRadian,
                                                  10.0 / kDegreesPerRadian, 3.0);
    EXPECT_EQ(few.limit, 3.0);
    // V = 2 + 5k/3500 is at most 3 for k up to 700, which gives 701 stars; k = 700 is written as
    // exactly 3.000 and is kept.
    EXPECT_EQ(few.stars.size(), 701u);
}

// Lines whose numbers are not finite or beyond any real star are skipped and counted: 3000 of
// V = -inf in the field once kept the lowering of the limit going for ever, and some of -1000
// would push the limit to -1000; an RA of 1e300 or many turns from 0..360 is no star's either. Run in a child with an alarm, so that a reading that never
// ends fails instead of hanging.
TEST(SkyPlotStarsDeath, AbsurdLinesAreSkippedAndCannotHangTheReading) {
    test_support::TempFolder folder;
    const std::string path = folder / "STARS8TH_VBVRI.txt";
    std::string text;
    for (int k = 0; k < 3100; ++k)
        text += common::text::Format("%.4f %.4f %s 0.5 5.0 5.0\r\n", 100.0 + (k % 50) * 0.2 - 5.0, 20.0 + (k / 50) * 0.1 - 3.0,
                                     k < 3000 ? "-inf" : "-1000");
    text += "100.0 20.0 nan 0.5 5.0 5.0\r\n100.0 20.0 4.0 0.5 5.0 1e999\r\n";
    text += "100.0 20.0 4.0 0.5 99.99 99.99\r\n101.0 21.0 -1.4 0.0 -1.4 -1.4\r\n";
    // Skipped: the 3100 grid lines, nan, the V line whose last column overflows to infinity, and
    // the two huge RAs, 3104 in all. The 99.99 line and the V -1.4 line remain.
    text += "1e300 20.0 4.0 0.5 5.0 5.0\r\n395824185999460 20.0 3.0 0.5 5.0 5.0\r\n";  // 100 + 360 x 2^40
    test_support::WriteAll(path, text);
    // EXPECT_EXIT matches the child's stderr, so the result is printed there; the alarm kills the
    // child after 120 s, which is not exit code 0.
    EXPECT_EXIT(
        {
            ::alarm(120);
            testing::internal::CaptureStdout();
            const StarSubset subset = CatalogStarsSubsetVmag(path, 100.0 / kDegreesPerRadian, 20.0 / kDegreesPerRadian,
                                                             10.0 / kDegreesPerRadian, 8.0);
            const std::string printed = testing::internal::GetCapturedStdout();
            std::fprintf(stderr, "stars %zu limit %.2f brightest V %.2f skip %d", subset.stars.size(), subset.limit,
                         subset.stars.empty() ? 0.0 : subset.stars[0].V,
                         printed.find("Skipped 3104 catalog lines") != std::string::npos);
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "stars 2 limit 8.00 brightest V -1.40 skip 1");
}

}  // namespace
