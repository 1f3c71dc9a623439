// Time and coordinate routines against ERFA (the IAU's SOFA routines in C) as the independent
// reference, with each tolerance stated beside the check and the reason for it.
#include <erfa.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ostream>
#include <limits>

#include "common/numeric/suite_random.h"
#include "common/astro/time_coords.h"

using common::astro::AzimElev2RADec;
using common::astro::CalendarDateTime;
using common::astro::JulianDateTime;
using common::astro::LatLonHeight2ECEF;
using common::astro::LocalSiderealTime;
using common::astro::RADec2AzimElev;
using common::astro::RADec2Standard;
using common::astro::SUN_CROSSINGS_BAD_INPUT;
using common::astro::SUN_CROSSINGS_FOUND;
using common::astro::SUN_NEVER_DROPS_BELOW;
using common::astro::SUN_NEVER_REACHES;
using common::astro::SolarLongitude;
using common::astro::Standard2RADec;
using common::astro::SunAltitudeCrossings;
using common::astro::SunCrossingStatus;

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kDeg = kPi / 180.0;
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// One day in the double of a Julian date near 2.45e6 is resolved to 4.7e-10 (40 microseconds).
constexpr double kMillisecondDays = 1.0 / 86400000.0;

double ErfaJulianDate(int year, int month, int day, int hour, int minute, int second, int ms) {
    double djm0 = 0, djm = 0;
    EXPECT_EQ(eraCal2jd(year, month, day, &djm0, &djm), 0);
    return djm0 + djm + (hour * 3600000.0 + minute * 60000.0 + second * 1000.0 + ms) / 86400000.0;
}

// Difference of two angles folded into [-pi, pi].
double AngleDifference(double a, double b) { return std::remainder(a - b, 2.0 * kPi); }

struct Calendar {
    int32_t year, month, day, hour, minute, second, millisecond;
    bool operator==(const Calendar&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Calendar& c) {
    return out << c.year << "-" << c.month << "-" << c.day << " " << c.hour << ":" << c.minute
               << ":" << c.second << "." << c.millisecond;
}

Calendar ToCalendar(double jd) {
    Calendar c{};
    EXPECT_EQ(CalendarDateTime(jd, c.year, c.month, c.day, c.hour, c.minute, c.second,
                               c.millisecond),
              0);
    return c;
}

}  // namespace

TEST(JulianDateTime, MatchesErfaAcrossCenturiesAndLeapDays) {
    const Calendar cases[] = {
        {2000, 1, 1, 12, 0, 0, 0},      {1900, 2, 28, 23, 59, 59, 999}, {1900, 3, 1, 0, 0, 0, 0},
        {2000, 2, 29, 6, 30, 15, 250},  {2000, 3, 1, 0, 0, 0, 1},       {2004, 2, 29, 18, 0, 0, 0},
        {2100, 2, 28, 12, 0, 0, 0},     {2100, 3, 1, 0, 0, 0, 0},       {1999, 12, 31, 23, 59, 59, 999},
        {2018, 10, 22, 0, 0, 0, 500},   {1957, 10, 4, 19, 28, 34, 0},   {2026, 12, 14, 9, 41, 7, 123},
        {1600, 3, 1, 0, 0, 0, 0},       {2400, 2, 29, 12, 0, 0, 0},
    };
    for (const Calendar& c : cases) {
        const double jd =
            JulianDateTime(c.year, c.month, c.day, c.hour, c.minute, c.second, c.millisecond);
        // A tenth of a millisecond: far below the millisecond the routine carries, far above
        // the 40-microsecond resolution of the double.
        EXPECT_NEAR(jd,
                    ErfaJulianDate(c.year, c.month, c.day, c.hour, c.minute, c.second,
                                   c.millisecond),
                    0.1 * kMillisecondDays)
            << c.year << "-" << c.month << "-" << c.day;
    }
    EXPECT_EQ(JulianDateTime(2000, 1, 1, 12, 0, 0, 0), 2451545.0);
    // One unit in the last place of a JD near 2.46e6 (4.7e-10 day).
    EXPECT_NEAR(JulianDateTime(2018, 10, 22, 0, 0, 0, 500) - JulianDateTime(2018, 10, 22, 0, 0, 0, 0),
                0.5 / 86400.0, 4.7e-10);
}

TEST(CalendarDateTime, MatchesErfaAndRoundTripsEveryMillisecond) {
    const Calendar at = ToCalendar(2451545.0);
    EXPECT_EQ(at.year, 2000);
    EXPECT_EQ(at.month, 1);
    EXPECT_EQ(at.day, 1);
    EXPECT_EQ(at.hour, 12);
    EXPECT_EQ(at.minute, 0);
    EXPECT_EQ(at.second, 0);
    EXPECT_EQ(at.millisecond, 0);

    common::numeric::SuiteSrand(1);
    auto pick = [](int lo, int hi) {  // 30 bits of the suite's generator into [lo, hi]
        const long r = (static_cast<long>(common::numeric::SuiteRand()) << 15) | common::numeric::SuiteRand();
        return static_cast<int32_t>(lo + r % (hi - lo + 1));
    };
    static const int kMonthDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    for (int i = 0; i < 20000; ++i) {
        Calendar in{pick(1900, 2100), pick(1, 12), 1, pick(0, 23), pick(0, 59), pick(0, 59),
                    pick(0, 999)};
        const bool leap = (in.year % 4 == 0 && in.year % 100 != 0) || in.year % 400 == 0;
        in.day = pick(1, kMonthDays[in.month - 1] + (in.month == 2 && leap ? 1 : 0));
        const double jd = JulianDateTime(in.year, in.month, in.day, in.hour, in.minute, in.second,
                                         in.millisecond);
        const Calendar out = ToCalendar(jd);
        ASSERT_EQ(out, in);

        int ey = 0, em = 0, ed = 0;
        double fd = 0;
        ASSERT_EQ(eraJd2cal(jd, 0.0, &ey, &em, &ed, &fd), 0);
        ASSERT_EQ(std::tie(out.year, out.month, out.day), std::tie(ey, em, ed));
    }
}

TEST(CalendarDateTime, CarriesIntoTheNextDayJustBeforeMidnight) {
    // 0.05 ms before midnight of the last day of 1999, of February 2000 and of an ordinary day:
    // the added tenth of a millisecond reaches midnight, which is the next day, not hour 24.
    const struct {
        Calendar day, next;
    } cases[] = {
        {{1999, 12, 31, 0, 0, 0, 0}, {2000, 1, 1, 0, 0, 0, 0}},
        {{2000, 2, 28, 0, 0, 0, 0}, {2000, 2, 29, 0, 0, 0, 0}},
        {{2000, 2, 29, 0, 0, 0, 0}, {2000, 3, 1, 0, 0, 0, 0}},
        {{2026, 12, 14, 0, 0, 0, 0}, {2026, 12, 15, 0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        const double midnight = JulianDateTime(c.next.year, c.next.month, c.next.day, 0, 0, 0, 0);
        const Calendar out = ToCalendar(midnight - 0.05 * kMillisecondDays);
        EXPECT_EQ(out, c.next);
        const Calendar lastMillisecond{c.day.year, c.day.month, c.day.day, 23, 59, 59, 999};
        EXPECT_EQ(ToCalendar(midnight - 1.0 * kMillisecondDays), lastMillisecond);
    }
}

TEST(CalendarDateTime, RefusesNonFiniteAndNegativeDates) {
    for (double jd : {kNaN, kInf, -kInf, 1e300, -0.51, -1.0, -1000.25, -1e7, -2e8}) {
        Calendar c{1, 1, 1, 1, 1, 1, 1};
        EXPECT_EQ(CalendarDateTime(jd, c.year, c.month, c.day, c.hour, c.minute, c.second,
                                   c.millisecond),
                  -1);
        EXPECT_EQ(c.year, 0);
        EXPECT_EQ(c.month, 0);
    }
}

// From JD -0.5 on, every date converts to fields in their ranges (the first day of the count
// is 24 November 4714 BC, year -4713, in the Gregorian calendar).
TEST(CalendarDateTime, FieldsStayInRangeFromTheStartOfTheCount) {
    Calendar c;
    ASSERT_EQ(CalendarDateTime(-0.5, c.year, c.month, c.day, c.hour, c.minute, c.second, c.millisecond), 0);
    EXPECT_EQ(c, (Calendar{-4713, 11, 24, 0, 0, 0, 0}));
    for (double jd = -0.5; jd < 1e9; jd = jd * 1.37 + 0.77) {
        ASSERT_EQ(CalendarDateTime(jd, c.year, c.month, c.day, c.hour, c.minute, c.second, c.millisecond), 0)
            << jd;
        EXPECT_TRUE(c.month >= 1 && c.month <= 12 && c.day >= 1 && c.day <= 31 && c.hour >= 0 && c.hour < 24 &&
                    c.minute >= 0 && c.minute < 60 && c.second >= 0 && c.second < 60 && c.millisecond >= 0 &&
                    c.millisecond < 1000)
            << "JD " << jd;
    }
}

TEST(LocalSiderealTime, MatchesErfaMeanSiderealTime) {
    EXPECT_DOUBLE_EQ(LocalSiderealTime(2451545.0, 0.0), 280.46061837);
    EXPECT_DOUBLE_EQ(LocalSiderealTime(2451545.0, 90.0), 190.46061837);
    const double dates[] = {2415020.5, 2440000.25, 2451545.0, 2460658.9, 2469807.5, 2488069.5};
    const double westLongitudes[] = {0.0, 122.1, -14.4, 179.9, -180.0};
    for (double jd : dates) {
        for (double west : westLongitudes) {
            const double reference = (eraGmst82(jd, 0.0) - west * kDeg) / kDeg;
            // 1e-6 degree (4 ms of arc): the routine is the same IAU 1982 expression; what is
            // left is the double's 40-microsecond resolution of the date times 361 degrees a day.
            const double lst = LocalSiderealTime(jd, west);
            EXPECT_NEAR(AngleDifference(lst * kDeg, reference * kDeg) / kDeg, 0.0, 1e-6)
                << "JD " << jd << " west " << west;
            EXPECT_GE(lst, 0.0);
            EXPECT_LT(lst, 360.0);
        }
    }
    EXPECT_TRUE(std::isnan(LocalSiderealTime(kInf, 0.0)));
    EXPECT_TRUE(std::isnan(LocalSiderealTime(2451545.0, kNaN)));
}

namespace {

// The sun's geometric ecliptic longitude referred to the J2000 equinox and ecliptic, from ERFA's
// Earth ephemeris (eraEpv00, good to a few milliarcseconds).
double ErfaSolarLongitudeJ2000(double jdUT) {
    const double tt = jdUT + 69.0 / 86400.0;  // TT - UT near 2020; 69 s move the sun 0.0008 deg
    double pvh[2][3], pvb[2][3];
    eraEpv00(tt, 0.0, pvh, pvb);
    const double eps0 = eraObl06(2451545.0, 0.0);
    const double x = -pvh[0][0];
    const double y = -pvh[0][1] * std::cos(eps0) - pvh[0][2] * std::sin(eps0);
    double lon = std::atan2(y, x) / kDeg;
    return lon < 0 ? lon + 360.0 : lon;
}

// The sun's true elevation (degrees, no refraction) at a site, from ERFA: ephemeris, precession
// and nutation to the true equator of date, Greenwich apparent sidereal time.
double ErfaSunElevation(double jdUT, double latitude, double longitudeWest) {
    const double tt = jdUT + 69.0 / 86400.0;
    double pvh[2][3], pvb[2][3];
    eraEpv00(tt, 0.0, pvh, pvb);
    double sun[3] = {-pvh[0][0], -pvh[0][1], -pvh[0][2]};
    double npb[3][3], sunOfDate[3];
    eraPnm06a(tt, 0.0, npb);
    eraRxp(npb, sun, sunOfDate);
    double ra = 0, dec = 0;
    eraC2s(sunOfDate, &ra, &dec);
    const double hourAngle = eraGst06a(jdUT, 0.0, tt, 0.0) - longitudeWest - ra;
    double az = 0, el = 0;
    eraHd2ae(hourAngle, dec, latitude, &az, &el);
    return el / kDeg;
}

// The true crossing of the elevation nearest to an estimate: bisection within two hours.
double ErfaCrossingNear(double estimate, double elevation, double latitude, double west) {
    double lo = estimate - 2.0 / 24.0, hi = estimate + 2.0 / 24.0;
    const double fLo = ErfaSunElevation(lo, latitude, west) - elevation;
    EXPECT_LT(fLo * (ErfaSunElevation(hi, latitude, west) - elevation), 0.0)
        << "no crossing within two hours of JD " << estimate;
    for (int i = 0; i < 40; ++i) {
        const double mid = 0.5 * (lo + hi);
        if ((ErfaSunElevation(mid, latitude, west) - elevation) * fLo > 0)
            lo = mid;
        else
            hi = mid;
    }
    return 0.5 * (lo + hi);
}

}  // namespace

TEST(SolarLongitude, MatchesErfaEphemeris) {
    EXPECT_NEAR(SolarLongitude(JulianDateTime(2000, 3, 20, 7, 12, 0, 0)), 359.996, 0.0005);
    for (int year : {1950, 1990, 2000, 2015, 2026, 2050}) {
        for (int month = 1; month <= 12; month += 1) {
            const double jd = JulianDateTime(year, month, 14, 3, 0, 0, 0);
            const double lon = SolarLongitude(jd);
            EXPECT_GE(lon, 0.0);
            EXPECT_LT(lon, 360.0);
            // 0.025 degree: the series' own accuracy (0.01 degree) plus the precession to J2000
            // taken per whole calendar year (0.01397 degree a year, so up to 0.014 by December).
            EXPECT_NEAR(AngleDifference(lon * kDeg, ErfaSolarLongitudeJ2000(jd) * kDeg) / kDeg,
                        0.0, 0.025)
                << year << "-" << month;
        }
    }
    EXPECT_TRUE(std::isnan(SolarLongitude(kNaN)));
    EXPECT_TRUE(std::isnan(SolarLongitude(-kInf)));
}

TEST(SunAltitudeCrossings, MatchErfaAtMidAndHighLatitudes) {
    const struct {
        const char* site;
        double latitudeDeg, westDeg, elevationDeg;
        int year, month, day;
        double toleranceMinutes;
    } cases[] = {
        // The sun is held at its 0h UT place: up to 1.1 degree a day in right ascension and 0.4
        // in declination, i.e. up to about 4.5 minutes of time at mid latitudes; the slow
        // slanting crossings near the polar circle magnify the declination error (about twice
        // at 64 degrees, more at 70).
        {"California", 37.4, 122.1, -12.0, 2026, 12, 14, 5.0},
        {"California", 37.4, 122.1, 0.0, 2026, 6, 21, 5.0},
        {"Prague", 50.1, -14.4, -6.0, 2026, 3, 20, 5.0},
        {"Cape Town", -33.9, -18.4, -18.0, 2026, 9, 23, 5.0},
        {"Quito", -0.2, 78.5, 0.0, 2026, 1, 5, 5.0},
        {"Reykjavik", 64.1, 21.9, -6.0, 2026, 3, 1, 8.0},
        {"Tromso", 69.6, -18.9, 0.0, 2026, 2, 15, 10.0},
        {"Dunedin", -45.9, -170.5, -12.0, 2026, 12, 14, 5.0},
    };
    for (const auto& c : cases) {
        double setting = 0, rising = 0;
        ASSERT_EQ(SunAltitudeCrossings(c.year, c.month, c.day, c.elevationDeg,
                                       c.latitudeDeg * kDeg, c.westDeg * kDeg, setting, rising),
                  SUN_CROSSINGS_FOUND)
            << c.site;
        const double jd0 = JulianDateTime(c.year, c.month, c.day, 0, 0, 0, 0);
        EXPECT_GE(setting, jd0);
        EXPECT_LE(setting, jd0 + 1.0);
        EXPECT_GE(rising, jd0);
        EXPECT_LE(rising, jd0 + 1.0);
        const double lat = c.latitudeDeg * kDeg, west = c.westDeg * kDeg;
        const double refSetting = ErfaCrossingNear(setting, c.elevationDeg, lat, west);
        const double refRising = ErfaCrossingNear(rising, c.elevationDeg, lat, west);
        EXPECT_NEAR((setting - refSetting) * 1440.0, 0.0, c.toleranceMinutes) << c.site;
        EXPECT_NEAR((rising - refRising) * 1440.0, 0.0, c.toleranceMinutes) << c.site;
        // The evening crossing is one where the sun goes down.
        EXPECT_LT(ErfaSunElevation(refSetting + 0.01, lat, west),
                  ErfaSunElevation(refSetting - 0.01, lat, west))
            << c.site;
    }
}

TEST(SunAltitudeCrossings, LocalNightOverMidnightUTRisesFirst) {
    double setting = 0, rising = 0;
    ASSERT_EQ(SunAltitudeCrossings(2026, 12, 14, -12.0, 50.1 * kDeg, -14.4 * kDeg, setting, rising),
              SUN_CROSSINGS_FOUND);
    EXPECT_LT(rising, setting);
    for (double west = -180.0; west <= 180.0; west += 15.0) {
        const double jd0 = JulianDateTime(2026, 12, 14, 0, 0, 0, 0);
        ASSERT_EQ(SunAltitudeCrossings(2026, 12, 14, -12.0, 40.0 * kDeg, west * kDeg, setting,
                                       rising),
                  SUN_CROSSINGS_FOUND);
        EXPECT_GE(setting, jd0);
        EXPECT_LE(setting, jd0 + 1.0);
        EXPECT_GE(rising, jd0);
        EXPECT_LE(rising, jd0 + 1.0);
    }
}

TEST(SunAltitudeCrossings, ReportsNoCrossingInPolarDayAndNight) {
    const struct {
        double latitudeDeg, elevationDeg;
        int month;
        SunCrossingStatus expected;
    } cases[] = {
        {70.0, 0.0, 12, SUN_NEVER_REACHES},     // polar night
        {89.9, -12.0, 12, SUN_NEVER_REACHES},   // near the pole, deep winter
        {64.1, -12.0, 6, SUN_NEVER_DROPS_BELOW},  // white night: never dark enough
        {-75.0, 0.0, 12, SUN_NEVER_DROPS_BELOW},  // southern midnight sun
        {90.0, 0.0, 6, SUN_NEVER_DROPS_BELOW},    // the pole itself
    };
    for (const auto& c : cases) {
        double setting = kNaN, rising = kNaN;
        const double lat = c.latitudeDeg * kDeg, west = 20.0 * kDeg;
        EXPECT_EQ(SunAltitudeCrossings(2026, c.month, 21, c.elevationDeg, lat, west, setting,
                                       rising),
                  c.expected)
            << c.latitudeDeg << " month " << c.month;
        ASSERT_TRUE(std::isfinite(setting));
        ASSERT_TRUE(std::isfinite(rising));
        // Confirm with ERFA: the sun's elevation stays on one side of the limit all day.
        const double jd0 = JulianDateTime(2026, c.month, 21, 0, 0, 0, 0);
        for (int hour = 0; hour <= 24; ++hour) {
            const double el = ErfaSunElevation(jd0 + hour / 24.0, lat, west);
            if (c.expected == SUN_NEVER_REACHES)
                EXPECT_LT(el, c.elevationDeg);
            else
                EXPECT_GT(el, c.elevationDeg);
        }
    }
    double setting = 0, rising = 0;
    EXPECT_EQ(SunAltitudeCrossings(2026, 6, 21, kNaN, 0.5, 0.1, setting, rising),
              SUN_CROSSINGS_BAD_INPUT);
    EXPECT_EQ(SunAltitudeCrossings(2026, 6, 21, 0.0, 0.5, kInf, setting, rising),
              SUN_CROSSINGS_BAD_INPUT);
    EXPECT_TRUE(std::isnan(setting));
}

TEST(LatLonHeight2ECEF, MatchesErfaWgs84) {
    const struct {
        double lat, lonEast, heightKm;
    } cases[] = {{0, 0, 0},          {37.4, -122.1, 0.03}, {-33.9, 18.4, 1.2}, {89.999, 45, 2.8},
                 {-90, 0, 0},        {50.1, 14.4, 0.4},    {12.5, 179.9, -0.1}};
    for (const auto& c : cases) {
        double x = 0, y = 0, z = 0;
        LatLonHeight2ECEF(c.lat, c.lonEast, c.heightKm, x, y, z);
        double xyz[3];
        ASSERT_EQ(eraGd2gc(1 /* WGS84 */, c.lonEast * kDeg, c.lat * kDeg, c.heightKm * 1000.0, xyz), 0);
        // 1 micrometre: both are the closed form with the WGS84 constants.
        EXPECT_NEAR(x, xyz[0] / 1000.0, 1e-9) << c.lat << " " << c.lonEast;
        EXPECT_NEAR(y, xyz[1] / 1000.0, 1e-9) << c.lat << " " << c.lonEast;
        EXPECT_NEAR(z, xyz[2] / 1000.0, 1e-9) << c.lat << " " << c.lonEast;
    }
}

TEST(StandardCoordinates, MatchErfaGnomonicAndRoundTrip) {
    double x = 1, y = 1;
    RADec2Standard(1.0, 0.3, 1.0, 0.3, x, y);
    EXPECT_EQ(x, 0.0);
    EXPECT_EQ(y, 0.0);
    RADec2Standard(10.0 * kDeg, 0.0, 0.0, 0.0, x, y);
    EXPECT_NEAR(x, -std::tan(10.0 * kDeg), 1e-15);
    EXPECT_NEAR(y, 0.0, 1e-15);

    const double centres[][2] = {{0.0, 0.0}, {1.2, 0.7}, {6.2, -0.4}, {3.0, 1.45}, {0.05, -1.5}};
    const double offsets[][2] = {{0.0, 0.0}, {0.3, 0.1}, {-0.4, -0.2}, {0.1, 0.5}, {-0.05, -0.6}};
    for (const auto& centre : centres) {
        for (const auto& offset : offsets) {
            // A direction within about 40 degrees of the centre, with RA wrapped.
            const double ra0 = centre[0], dec0 = centre[1];
            double ra = std::fmod(ra0 + offset[0] / std::cos(dec0) * 0.2 + 2.0 * kPi, 2.0 * kPi);
            double dec = std::clamp(dec0 + offset[1], -1.55, 1.55);
            double xi = 0, eta = 0;
            ASSERT_EQ(eraTpxes(ra, dec, ra0, dec0, &xi, &eta), 0);
            RADec2Standard(ra, dec, ra0, dec0, x, y);
            // 1e-12: the same projection; X runs the other way (toward decreasing RA).
            EXPECT_NEAR(x, -xi, 1e-12);
            EXPECT_NEAR(y, eta, 1e-12);

            double backRA = 0, backDec = 0;
            ASSERT_EQ(Standard2RADec(x, y, ra0, dec0, backRA, backDec), 0);
            // 1e-9 rad: wrapping with 2 pi = 6.283185308 moves RA by up to 2e-10.
            EXPECT_NEAR(AngleDifference(backRA, ra), 0.0, 1e-9);
            EXPECT_NEAR(backDec, dec, 1e-12);
            EXPECT_GE(backRA, 0.0);
            EXPECT_LE(backRA, 6.283185308);
            double erfaRA = 0, erfaDec = 0;
            eraTpsts(-x, y, ra0, dec0, &erfaRA, &erfaDec);
            EXPECT_NEAR(AngleDifference(backRA, erfaRA), 0.0, 1e-9);
            EXPECT_NEAR(backDec, erfaDec, 1e-12);
        }
    }
    // Ninety degrees or more from the centre is undefined, never folded onto the image.
    const double behind[][4] = {{0.0, kPi / 2.0, 0.0, 0.0},  {kPi, 0.0, 0.0, 0.0},
                                {1.0 + kPi, -0.5, 1.0, 0.5}, {2.0, 0.1, 0.3, -0.2},
                                {0.0, -0.3, 0.0, 1.3}};
    for (const auto& b : behind) {
        x = y = 0;
        RADec2Standard(b[0], b[1], b[2], b[3], x, y);
        EXPECT_EQ(x, 1e30) << b[0] << " " << b[1] << " about " << b[2] << " " << b[3];
        EXPECT_EQ(y, 1e30);
    }

    double ra = 0, dec = 0;
    EXPECT_EQ(Standard2RADec(kInf, 0.0, 0.0, 0.0, ra, dec), -1);
    EXPECT_TRUE(std::isnan(ra));
    EXPECT_EQ(Standard2RADec(0.0, 0.0, kNaN, 0.0, ra, dec), -1);
}

// Directions at exact quarter turns of RA from the centre (RA0 = 0, RA = 6 h), the poles and
// round declinations: the projection matches ERFA's wherever the direction has an image.
TEST(StandardCoordinates, MatchErfaAtQuarterTurnsOfRA) {
    int compared = 0;
    for (int ra0Step = 0; ra0Step < 8; ++ra0Step) {
        const double ra0 = ra0Step * 45.0 * kDeg;
        for (int dec0Step = -6; dec0Step <= 6; ++dec0Step) {
            const double dec0 = dec0Step * 15.0 * kDeg;
            for (int dRAStep = -8; dRAStep <= 8; ++dRAStep) {
                const double ra = std::fmod(ra0 + dRAStep * 45.0 * kDeg + 4.0 * kPi, 2.0 * kPi);
                for (int decStep = -6; decStep <= 6; ++decStep) {
                    const double dec = decStep * 15.0 * kDeg;
                    double xi = 0, eta = 0;
                    if (eraTpxes(ra, dec, ra0, dec0, &xi, &eta) != 0) continue;
                    // Keep to directions well inside the hemisphere about the centre.
                    if (std::hypot(xi, eta) > 20.0) continue;
                    double x = 0, y = 0;
                    RADec2Standard(ra, dec, ra0, dec0, x, y);
                    const double tolerance = 1e-12 * (1.0 + std::hypot(xi, eta));
                    EXPECT_NEAR(x, -xi, tolerance) << "RA " << ra / kDeg << " Dec " << dec / kDeg << " about "
                                                   << ra0 / kDeg << " " << dec0 / kDeg;
                    EXPECT_NEAR(y, eta, tolerance) << "RA " << ra / kDeg << " Dec " << dec / kDeg << " about "
                                                   << ra0 / kDeg << " " << dec0 / kDeg;
                    ++compared;
                }
            }
        }
    }
    EXPECT_GT(compared, 1000);
    // The pole projected about the pole is the centre of the image.
    double x = 1, y = 1;
    RADec2Standard(6.0 * 15.0 * kDeg, kPi / 2.0, 0.0, kPi / 2.0, x, y);
    EXPECT_NEAR(x, 0.0, 1e-15);
    EXPECT_NEAR(y, 0.0, 1e-15);
}

TEST(HorizonCoordinates, MatchErfaAtSeveralSitesIncludingThePoles) {
    const double latitudes[] = {37.4, -33.9, 0.0, 64.1, 89.999, -89.999};
    const double directions[][2] = {{0.3, 0.2}, {2.5, -0.6}, {4.0, 1.1}, {5.9, -1.2}, {1.0, 0.0}};
    const double siderealTimes[] = {0.1, 2.0, 3.3, 6.0};
    for (double latDeg : latitudes) {
        const double lat = latDeg * kDeg;
        for (const auto& d : directions) {
            for (double lst : siderealTimes) {
                double az = 0, el = 0;
                ASSERT_EQ(RADec2AzimElev(d[0], d[1], lat, lst, az, el), 0);
                double erfaAz = 0, erfaEl = 0;
                eraHd2ae(lst - d[0], d[1], lat, &erfaAz, &erfaEl);
                // 1e-9 rad: pi is taken as 3.141592654 (4e-10 off) in the azimuth.
                EXPECT_NEAR(AngleDifference(az, erfaAz), 0.0, 1e-9) << latDeg;
                EXPECT_NEAR(el, erfaEl, 1e-12) << latDeg;
                EXPECT_GE(az, -1e-9);
                EXPECT_LE(az, 2.0 * kPi + 1e-9);

                double ra = 0, dec = 0;
                ASSERT_EQ(AzimElev2RADec(az, el, lat, lst, ra, dec), 0);
                double erfaHa = 0, erfaDec = 0;
                eraAe2hd(az, el, lat, &erfaHa, &erfaDec);
                EXPECT_NEAR(dec, erfaDec, 1e-12) << latDeg;
                EXPECT_NEAR(dec, d[1], 1e-9) << latDeg;
                EXPECT_GE(ra, 0.0);
                EXPECT_LE(ra, 6.283185308);
                // Near the poles the hour angle of a direction is ill-conditioned: a
                // 1e-12 change in latitude or azimuth moves it by 1e-12 / cos(latitude).
                const double raTolerance = 1e-9 / std::cos(lat) / std::cos(dec);
                EXPECT_NEAR(AngleDifference(ra, lst - erfaHa), 0.0, raTolerance) << latDeg;
                EXPECT_NEAR(AngleDifference(ra, d[0]), 0.0, raTolerance) << latDeg;
            }
        }
    }
}

TEST(HorizonCoordinates, MeridianStarAndRefusedInput) {
    // A star on the meridian south of the zenith: azimuth pi, elevation 90 - latitude + Dec.
    const double lat = 50.0 * kDeg, dec = 10.0 * kDeg, lst = 1.3;
    double az = 0, el = 0;
    ASSERT_EQ(RADec2AzimElev(lst, dec, lat, lst, az, el), 0);
    EXPECT_NEAR(az, kPi, 1e-9);
    EXPECT_NEAR(el, kPi / 2.0 - lat + dec, 1e-12);

    // Input hundreds of turns out of range still ends, and agrees with the reduced angle.
    double az2 = 0, el2 = 0;
    ASSERT_EQ(RADec2AzimElev(lst + 2000.0 * kPi, dec, lat, lst, az2, el2), 0);
    EXPECT_NEAR(AngleDifference(az2, az), 0.0, 1e-6);
    ASSERT_EQ(RADec2AzimElev(1e300, dec, lat, lst, az2, el2), 0);

    EXPECT_EQ(RADec2AzimElev(kInf, dec, lat, lst, az, el), -1);
    EXPECT_TRUE(std::isnan(az));
    EXPECT_TRUE(std::isnan(el));
    double ra = 0;
    EXPECT_EQ(AzimElev2RADec(0.5, 0.5, lat, -kInf, ra, el), -1);
    EXPECT_TRUE(std::isnan(ra));
}
