// The shower association rule: tracks made from a shower's apparent radiant at chosen speeds and
// directions, radiants above and below the horizon, two showers competing, and the two timings.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "common/showers/shower_association.h"
#include "common/tests/shower_track.h"
#include "common/astro/time_coords.h"

using common::astro::JulianDateTime;
using common::astro::LocalSiderealTime;
using common::detections::FTPMeteorRecord;
using common::showers::IMOshowerRecord;

namespace {

using showertest::kPi;

// The site sits 39 degrees north at longitude 77, counted westward as the argument names show, and
// every association in these tests is made at the fixed instant kJD.
constexpr double kLatitude = 39.0, kLongitudeWest = 77.0;
const double kJD = JulianDateTime(2026, 12, 14, 3, 30, 0, 0);

// A radiant 10 degrees from the zenith at kJD.
void HighRadiant(double& ra, double& dec) {
    // An RA equal to the local sidereal time puts the radiant on the meridian. A declination 10
    // degrees above the latitude then gives an elevation of 80 degrees, which the fitting cases
    // check.
    ra = LocalSiderealTime(kJD, kLongitudeWest) * kPi / 180.0;
    dec = (kLatitude + 10.0) * kPi / 180.0;
}

showertest::TrackPlan HighPlan() {
    showertest::TrackPlan p;
    p.jd = kJD;
    p.latitudeDeg = kLatitude;
    p.longitudeWestDeg = kLongitudeWest;
    HighRadiant(p.radiantRA, p.radiantDec);
    return p;
}

struct Outcome {
    common::showers::ShowerAssociation result;
    std::vector<int32_t> visited;
};

// The callback records each shower index the association reports visiting. Confirmation timing is
// used unless a test passes another.
Outcome Associate(const FTPMeteorRecord& track, const std::vector<IMOshowerRecord>& showers,
                  const common::showers::ShowerAssociationTiming& timing = common::showers::ConfirmationTiming()) {
    Outcome o;
    o.result = common::showers::AssociateShower(track, kJD, kLatitude, kLongitudeWest, showers.data(),
                                                static_cast<int32_t>(showers.size()), timing,
                                                [&](int32_t k) { o.visited.push_back(k); });
    return o;
}

}  // namespace

TEST(ShowerAssociation, OneShowerTableOfTracks) {
    double ra, dec;
    HighRadiant(ra, dec);
    const IMOshowerRecord high = showertest::MakeShower("GEM", ra, dec, 35.0);
    // Same radiant, half a day later in RA: below the horizon at kJD.
    const IMOshowerRecord low = showertest::MakeShower("LOW", ra + kPi, -(kLatitude + 10.0) / 57.296, 35.0);
    // The cases show the limits: speeds within 25 % of the apparent velocity fit and 35 % off do
    // not. A miss of 4.2 degrees fits MakeShower's default largest distance of 3 plus 1.5, while 5
    // degrees does not. Fewer than four segments never fits.
    const struct {
        const char* what;
        double speedFactor, missDeg;
        bool approaching;
        int32_t segments;
        bool belowHorizon;
        bool fits;
    } cases[] = {
        {"receding at shower speed", 1.0, 1.0, false, 12, false, true},
        {"receding 25 % faster", 1.25, 1.0, false, 12, false, true},
        {"receding 35 % faster", 1.35, 1.0, false, 12, false, false},
        {"receding 35 % slower", 0.65, 1.0, false, 12, false, false},
        {"approaching at shower speed", 1.0, 1.0, true, 12, false, false},
        {"beyond the largest distance", 1.0, 5.0, false, 12, false, false},
        {"within the largest distance plus 1.5", 1.0, 4.2, false, 12, false, true},
        {"four segments", 1.0, 1.0, false, 4, false, true},
        {"three segments: second and second-to-last coincide", 1.0, 1.0, false, 3, false, false},
        {"two segments", 1.0, 1.0, false, 2, false, false},
        {"one segment", 1.0, 1.0, false, 1, false, false},
        {"no segment", 1.0, 1.0, false, 0, false, false},
        {"radiant below the horizon", 1.0, 1.0, false, 12, true, false},
    };
    for (const auto& c : cases) {
        showertest::TrackPlan plan = HighPlan();
        plan.speedFactor = c.speedFactor;
        // Degrees are turned into radians with 57.296, the same factor the association uses, so
        // the reported distance can be compared with plan.miss.
        plan.miss = c.missDeg / 57.296;
        plan.approaching = c.approaching;
        plan.segments = c.segments;
        const FTPMeteorRecord track = showertest::MakeShowerTrack(plan);
        const Outcome o = Associate(track, {c.belowHorizon ? low : high});
        if (c.fits) {
            EXPECT_EQ(o.result.index, 0) << c.what;
            EXPECT_NEAR(o.result.distance, plan.miss, 1e-6) << c.what;
            EXPECT_NEAR(o.result.radiantElevation, 80.0 / 180.0 * kPi, 1e-3) << c.what;
        } else {
            EXPECT_EQ(o.result.index, -1) << c.what;
            // A track that does not fit reports index -1, the no-fit distance and an elevation of
            // 0, even when the radiant was visited.
            EXPECT_EQ(o.result.distance, common::showers::kShowerNoFitDistance) << c.what;
            EXPECT_EQ(o.result.radiantElevation, 0.0) << c.what;
        }
        // Every radiant above the horizon is visited, whether the track fits or not.
        EXPECT_EQ(o.visited, c.belowHorizon ? std::vector<int32_t>{} : std::vector<int32_t>{0})
            << c.what;
    }
}

TEST(ShowerAssociation, TheCloserOfTwoShowersWinsAndATieKeepsTheFirst) {
    const showertest::TrackPlan plan = HighPlan();  // passes 1 degree from the radiant
    const FTPMeteorRecord track = showertest::MakeShowerTrack(plan);
    const IMOshowerRecord near =
        showertest::MakeShower("NER", plan.radiantRA, plan.radiantDec, 35.0);
    // A radiant 1.5 degrees further off the track's great circle, on the far side of the first.
    double farRA, farDec;
    // This unit vector lies 1.5 degrees from the pole on the negative x side. MakeShowerTrack
    // places its track on the positive x side 1 degree off, so the far radiant ends up about 2.5
    // degrees from the great circle.
    showertest::TurnedToPole(-std::sin(1.5 / 57.296), 0.0, std::cos(1.5 / 57.296), plan.radiantRA,
                             plan.radiantDec, farRA, farDec);
    const IMOshowerRecord far = showertest::MakeShower("FAR", farRA, farDec, 35.0);
    // The twin has the same radiant under another code, so its distance exactly equals near's.
    IMOshowerRecord twin = near;
    std::snprintf(twin.code, sizeof twin.code, "TWN");

    // Listing the far shower first does not matter: the near one at index 1 wins with the track's
    // 1 degree miss.
    const Outcome farFirst = Associate(track, {far, near});
    EXPECT_EQ(farFirst.result.index, 1);
    EXPECT_NEAR(farFirst.result.distance, plan.miss, 1e-6);
    const Outcome nearFirst = Associate(track, {near, far});
    EXPECT_EQ(nearFirst.result.index, 0);
    EXPECT_EQ(nearFirst.result.distance, farFirst.result.distance);
    // The far shower alone still fits, further off.
    const Outcome farAlone = Associate(track, {far});
    EXPECT_EQ(farAlone.result.index, 0);
    EXPECT_NEAR(farAlone.result.distance, 2.5 / 57.296, 0.05 / 57.296);

    // On equal distances the earlier shower keeps the association, yet both showers are still
    // visited.
    const Outcome tie = Associate(track, {near, twin});
    EXPECT_EQ(tie.result.index, 0);
    EXPECT_EQ(tie.visited, (std::vector<int32_t>{0, 1}));
}

TEST(ShowerAssociation, TheChartTimingCountsFramesFromTheFirstSegment) {
    // Frames from the first segment at T give what frames from 0 give at the same T.
    showertest::TrackPlan plan = HighPlan();
    plan.firstFrame = 200.0;
    const FTPMeteorRecord late = showertest::MakeShowerTrack(plan);
    FTPMeteorRecord shifted = late;
    // Frames are renumbered to start at 0, giving the same timing the first-segment count should
    // see in the late track.
    for (int32_t k = 0; k < shifted.segments; ++k) shifted.frame[k] = late.frame[k] - late.frame[0];
    const IMOshowerRecord shower =
        showertest::MakeShower("GEM", plan.radiantRA, plan.radiantDec, 35.0);

    // True selects counting frames from the first segment, and 57.296 is the degree factor the
    // track was stored with.
    const common::showers::ShowerAssociationTiming fromFirst{true, 57.296};
    const Outcome a = Associate(late, {shower}, fromFirst);
    const Outcome b = Associate(shifted, {shower}, common::showers::ConfirmationTiming());
    EXPECT_EQ(a.result.index, 0);
    EXPECT_EQ(a.result.distance, b.result.distance);

    // The charts' degree factor reads angles stored with it.
    plan.degFactor = common::showers::kChartDegreesPerRadian;
    plan.firstFrame = 0.0;
    const Outcome chart = Associate(showertest::MakeShowerTrack(plan), {shower}, common::showers::ChartTiming());
    EXPECT_EQ(chart.result.index, 0);
    EXPECT_NEAR(chart.result.distance, plan.miss, 1e-4);
}
