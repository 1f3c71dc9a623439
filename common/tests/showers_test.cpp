// Shower calendar and radiant geometry: the active list for known dates against a calendar made
// here, and radiant positions and zenith attraction against ERFA.
#include <erfa.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/showers/showers.h"
#include "common/astro/time_coords.h"
#include "tests/support/temp_folder.h"

using common::astro::JulianDateTime;
using common::showers::IMO_SHOWER_SLOTS;
using common::showers::IMOshowerRecord;
using common::showers::RadiantAltAzim;
using common::showers::ReadIMOcalendar;
using common::showers::TrackRadiantDistances;
using common::showers::ZenithAttraction;

namespace fs = std::filesystem;

namespace {

constexpr double kPi = 3.14159265358979323846;
// Multiply degrees by kDeg to get radians and divide radians by it to get degrees; the checks
// below do both.
constexpr double kDeg = kPi / 180.0;

const char* const kHeader[] = {"IMO working list of meteor showers",
                               "Code Begin End  SolLong RA Dec dRA dDec  Dist Vg r ZHR Hb He",
                               "----------------------------------------------------------"};

// Calendar lines: code, window, peak solar longitude, radiant and drift, six further values.
const char* const kShowers[] = {
    "QUA 12/28 01/12 283.15 230.0 49.0 0.8 -0.2 3.0 41.0 2.1 120.0 105.0 85.0",
    "GEM 12/04 12/20 262.2 112.0 33.0 1.0 -0.15 3.0 35.0 2.6 150.0 100.0 80.0",
    "BAD 12/01 12/31 250.0 100.0",  // short line: skipped, the next one still read
    "URS 12/17 12/26 270.7 217.0 76.0 0.0 0.0 3.0 33.0 3.0 10.0 100.0 80.0",
    "MON 11/27 12/17 257.0 100.0 8.0 1.0 0.0 3.0 42.0 3.0 2.0 100.0 85.0",
    "HYD 12/03 12/20 265.5 127.0 2.0 0.7 -0.2 3.0 58.0 3.0 2.0 110.0 90.0",
    "PER 07/17 08/24 140.0 48.0 58.0 1.35 0.12 3.0 59.0 2.2 100.0 110.0 90.0",
    "ORI 10/02 11/07 208.0 95.0 16.0 0.7 0.1 3.0 66.0 2.5 20.0 115.0 90.0",
    "LYR 04/14 04/30 32.32 271.0 34.0 1.1 0.0 3.0 49.0 2.1 18.0 105.0 85.0",
};

// Each test gets its own temporary folder, and Write puts IMOcalendar.txt there, which is the name
// ReadIMOcalendar looks for in the working folder.
class ShowerCalendar : public ::testing::Test {
protected:

    // Writes a calendar with the header and the given lines (CR LF, as made on Windows).
    std::string Write(const std::vector<std::string>& lines) {
        const fs::path path = folder_ / "IMOcalendar.txt";
        // Binary mode keeps the explicit CR LF exactly as written; a text-mode stream may
        // translate line ends on some platforms.
        std::ofstream out(path, std::ios::binary);
        for (const char* h : kHeader) out << h << "\r\n";
        for (const std::string& line : lines) out << line << "\r\n";
        return path.string();
    }
    // Copies the C string table into the vector that Write takes.
    std::string WriteStandard() { return Write({std::begin(kShowers), std::end(kShowers)}); }

    std::vector<std::string> ActiveCodes(const std::string& path, double jd) {
        // The reader fills this caller array of IMO_SHOWER_SLOTS records, and only the first n
        // records it returns are the active showers.
        IMOshowerRecord showers[IMO_SHOWER_SLOTS];
        ::testing::internal::CaptureStdout();  // warnings are checked elsewhere
        const int32_t n = common::showers::ReadShowerCalendar(path, jd, showers);
        ::testing::internal::GetCapturedStdout();
        std::vector<std::string> codes;
        // Codes come back in the order the reader stored them, which in these cases is the
        // calendar's line order.
        for (int32_t i = 0; i < n; ++i) codes.emplace_back(showers[i].code);
        return codes;
    }

    // temp_ is declared before folder_, so it is built first and folder_ can take its path;
    // swapping the two would read the path of an unbuilt member.
    test_support::TempFolder temp_;

    fs::path folder_ = temp_.Path();
};

using Codes = std::vector<std::string>;

// The sun's J2000 ecliptic longitude in degrees from ERFA's Earth ephemeris.
double ErfaSolarLongitude(double jdUT) {
    // eraEpv00 fills Earth's heliocentric and barycentric position and velocity on equatorial
    // J2000 axes.
    double pvh[2][3], pvb[2][3];
    // eraEpv00 takes a TDB date, so the UT date is moved on by 69 seconds before the call.
    eraEpv00(jdUT + 69.0 / 86400.0, 0.0, pvh, pvb);
    // The mean obliquity at J2000 (JD 2451545.0) is the tilt that turns equatorial axes into J2000
    // ecliptic ones.
    const double eps0 = eraObl06(2451545.0, 0.0);
    // The sun seen from Earth is the negated heliocentric Earth vector. Its ecliptic y is y cos
    // eps + z sin eps of that vector, and its x is the equatorial x.
    const double y = -pvh[0][1] * std::cos(eps0) - pvh[0][2] * std::sin(eps0);
    double lon = std::atan2(y, -pvh[0][0]) / kDeg;
    // atan2 gives -180 to 180 degrees, so negative longitudes are moved into 0 to 360; for
    // example, -10 becomes 350.
    return lon < 0 ? lon + 360.0 : lon;
}

}  // namespace

// On 2026-12-14 12:00 only GEM, MON and HYD have windows around the date (QUA starts 12/28 and URS
// 12/17). They come back in calendar order, and the short BAD line is reported but does not stop
// the reading.
TEST_F(ShowerCalendar, ActiveShowersOfAKnownDateWithTheirRadiants) {
    const std::string path = WriteStandard();
    const double jd = JulianDateTime(2026, 12, 14, 12, 0, 0, 0);
    IMOshowerRecord showers[IMO_SHOWER_SLOTS];
    ::testing::internal::CaptureStdout();
    const int32_t n = common::showers::ReadShowerCalendar(path, jd, showers);
    const std::string output = ::testing::internal::GetCapturedStdout();
    ASSERT_EQ(n, 3);
    EXPECT_STREQ(showers[0].code, "GEM");
    EXPECT_STREQ(showers[1].code, "MON");
    EXPECT_STREQ(showers[2].code, "HYD");
    EXPECT_NE(output.find("line 6 does not give every shower field"), std::string::npos) << output;

    const IMOshowerRecord& gem = showers[0];
    EXPECT_EQ(gem.count, 0);
    EXPECT_EQ(gem.firstMonth, 12);
    EXPECT_EQ(gem.firstDay, 4);
    EXPECT_EQ(gem.lastMonth, 12);
    EXPECT_EQ(gem.lastDay, 20);
    EXPECT_DOUBLE_EQ(gem.peakSolarLongitude, 262.2);
    EXPECT_DOUBLE_EQ(gem.decDrift, -0.15);
    EXPECT_DOUBLE_EQ(gem.further[1], 35.0);  // geocentric velocity
    EXPECT_DOUBLE_EQ(gem.further[5], 80.0);  // the last value, read across the CR LF

    // Days from the peak and the drifted radiant, from ERFA's solar longitude: 0.03 day covers
    // the solar longitude series' 0.025 degree (0.025 day), so RA and Dec within 0.03 degree.
    for (int i = 0; i < n; ++i) {
        const IMOshowerRecord& s = showers[i];
        // Solar longitude advances about 360 degrees per 365.25 days, so each degree from the peak
        // is 365.25 / 360 = 1.0146 days. The result is negative before the peak and positive after
        // it.
        const double days = (ErfaSolarLongitude(jd) - s.peakSolarLongitude) * 365.25 / 360.0;
        EXPECT_NEAR(s.daysFromPeak, days, 0.03) << s.code;
        // Calendar RA, Dec and drifts are in degrees and degrees per day, while the record's
        // current radiant is in radians, hence the kDeg on both sides.
        EXPECT_NEAR(s.currentRA, (s.raAtPeak + days * s.raDrift) * kDeg, 0.03 * kDeg) << s.code;
        EXPECT_NEAR(s.currentDec, (s.decAtPeak + days * s.decDrift) * kDeg, 0.03 * kDeg) << s.code;
    }
}

// Windows are taken from month and day alone, so QUA's 12/28 to 01/12 holds on both sides of New
// Year. Both ends are strict: 00:00:00.000 of the first day and 00:00 of the day after the last
// day lie outside, while 23:59:59.998 of the last day lies inside.
TEST_F(ShowerCalendar, WindowsAcrossTheNewYearAndStrictBounds) {
    const std::string path = WriteStandard();
    const struct {
        int year, month, day, hour, minute, second, ms;
        Codes expected;
    } cases[] = {
        {2027, 1, 5, 3, 0, 0, 0, {"QUA"}},          // window from the previous December
        {2026, 12, 30, 22, 0, 0, 0, {"QUA"}},       // window into next January
        {2026, 6, 15, 0, 0, 0, 0, {}},              // nothing active
        {2026, 8, 12, 0, 0, 0, 0, {"PER"}},
        {2026, 12, 4, 0, 0, 0, 0, {"MON", "HYD"}},  // GEM's first instant is not inside
        {2026, 12, 4, 0, 0, 0, 1, {"GEM", "MON", "HYD"}},
        {2026, 12, 20, 23, 59, 59, 998, {"GEM", "URS", "HYD"}},
        {2026, 12, 21, 0, 0, 0, 0, {"URS"}},
        {2027, 1, 12, 23, 59, 59, 998, {"QUA"}},
        {2027, 1, 13, 0, 0, 0, 0, {}},
    };
    for (const auto& c : cases) {
        // JulianDateTime takes year, month, day, hour, minute, second and milliseconds, so a
        // one-millisecond step can cross a window edge.
        const double jd = JulianDateTime(c.year, c.month, c.day, c.hour, c.minute, c.second, c.ms);
        EXPECT_EQ(ActiveCodes(path, jd), c.expected)
            << c.year << "-" << c.month << "-" << c.day << " " << c.hour << ":" << c.minute << ":"
            << c.second << "." << c.ms;
    }
}

// Fourteen showers, all active on 12/14, overflow the eleven active places: the first eleven stay
// in slots 0 to 10, and n stays 11.
TEST_F(ShowerCalendar, MoreThanElevenActiveKeepsElevenAndWarns) {
    std::vector<std::string> lines;
    for (int i = 1; i <= 14; ++i) {
        char line[128];
        // Each line differs only in its code, S01 to S14, and its radiant RA of 10 i degrees.
        std::snprintf(line, sizeof line, "S%02d 12/01 12/31 260.0 %d.0 10.0 1.0 0.0 3.0 40.0 2.5 "
                                         "10.0 100.0 80.0", i, 10 * i);
        lines.push_back(line);
    }
    const std::string path = Write(lines);
    IMOshowerRecord showers[IMO_SHOWER_SLOTS];
    ::testing::internal::CaptureStdout();
    const int32_t n = common::showers::ReadShowerCalendar(path, JulianDateTime(2026, 12, 14, 0, 0, 0, 0),
                                                          showers);
    const std::string output = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(n, 11);
    EXPECT_STREQ(showers[10].code, "S11");
    EXPECT_STREQ(showers[11].code, "S14");  // the twelfth slot holds the last active one
    EXPECT_NE(output.find("more than 11 showers active"), std::string::npos) << output;
    // find and rfind agree only when the warning text occurs exactly once in the captured output.
    EXPECT_EQ(output.find("more than 11"), output.rfind("more than 11")) << "warned once";
}

// There are 2005 active lines with a blank line after every 500th. The spare twelfth slot ending
// with shower 2000's code shows that neither the header nor the blank lines count toward the 2000,
// and that showers 2001 to 2005 are not read.
TEST_F(ShowerCalendar, ReadsOnlyTheFirst2000Lines) {
    std::vector<std::string> lines;
    for (int i = 1; i <= 2005; ++i) {
        char line[128];
        // Codes are i written in base 26 with the letters A to Z; for example, 2000 = 2·676 +
        // 24·26 + 24 gives CYY.
        std::snprintf(line, sizeof line, "%c%c%c 12/01 12/31 260.0 100.0 10.0 1.0 0.0 3.0 40.0 "
                                         "2.5 10.0 100.0 80.0",
                      'A' + i / 676, 'A' + i / 26 % 26, 'A' + i % 26);
        lines.push_back(line);
        if (i % 500 == 0) lines.push_back("");  // blank lines are not shower lines
    }
    const std::string path = Write(lines);
    IMOshowerRecord showers[IMO_SHOWER_SLOTS];
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(common::showers::ReadShowerCalendar(path, JulianDateTime(2026, 12, 14, 0, 0, 0, 0), showers),
              11);
    ::testing::internal::GetCapturedStdout();
    const char line2000[] = {'A' + 2000 / 676, 'A' + 2000 / 26 % 26, 'A' + 2000 % 26, '\0'};
    EXPECT_STREQ(showers[11].code, line2000);
}

// ReadIMOcalendar takes no path and opens IMOcalendar.txt in the working folder, so the test moves
// there and moves back before any ASSERT can return early.
TEST_F(ShowerCalendar, ReadIMOcalendarUsesTheWorkingFolderAndEndsWithoutIt) {
    WriteStandard();
    const fs::path previous = fs::current_path();
    fs::current_path(folder_);
    IMOshowerRecord showers[IMO_SHOWER_SLOTS];
    ::testing::internal::CaptureStdout();
    const int32_t n = ReadIMOcalendar(JulianDateTime(2026, 8, 12, 0, 0, 0, 0), showers);
    ::testing::internal::GetCapturedStdout();
    fs::current_path(previous);
    ASSERT_EQ(n, 1);
    EXPECT_STREQ(showers[0].code, "PER");

    fs::remove(folder_ / "IMOcalendar.txt");
    // The death statement runs in a child process, so the environment setting, the stdout redirect
    // and the folder change made there leave this process untouched; the missing calendar ends the
    // child with exit code 1.
    EXPECT_EXIT(
        {
            setenv("ORVI_FATAL_PAUSE_SCALE", "0", 1);
            dup2(2, 1);  // the message goes to the console's standard output
            fs::current_path(folder_);
            ReadIMOcalendar(2461000.5, showers);
        },
        ::testing::ExitedWithCode(1), "^ Cannot open IMOcalendar\\.txt for reading \n$");
    // The same missing file read through ReadShowerCalendar returns -1 instead of ending the
    // program.
    EXPECT_EQ(common::showers::ReadShowerCalendar((folder_ / "IMOcalendar.txt").string(), 2461000.5,
                                                  showers),
              -1);
}

namespace {

// Latitude is positive north and the longitude is in degrees positive west, so eastern sites such
// as Prague are negative.
struct Site {
    const char* name;
    double latitudeDeg, westDeg;
};

const Site kSites[] = {{"California", 37.4, 122.1},
                       {"Prague", 50.1, -14.4},
                       {"Cape Town", -33.9, -18.4},
                       {"Tromso", 69.6, -18.9}};

// Azimuth (north through east) and elevation from ERFA, sidereal time by the IAU 1982 model.
void ErfaAzimElev(double jd, const Site& site, double ra, double dec, double& az, double& el) {
    // Local sidereal time is GMST minus the west longitude; eraGmst82 takes jd as UT1 here.
    const double lst = eraGmst82(jd, 0.0) - site.westDeg * kDeg;
    // The hour angle is local sidereal time minus RA. eraHd2ae gives azimuth from north through
    // east and elevation, both in radians.
    eraHd2ae(lst - ra, dec, site.latitudeDeg * kDeg, &az, &el);
}

double AngleDifference(double a, double b) { return std::remainder(a - b, 2.0 * kPi); }

}  // namespace

// Covers four sites, six radiants and twelve times two hours apart. RadiantAltAzim takes latitude
// and west longitude in degrees but RA and Dec in radians, and returns 1 when the radiant is above
// the horizon.
TEST(RadiantAltAzim, MatchesErfaAtKnownSites) {
    const double radiants[][2] = {
        {112.0 * kDeg, 33.0 * kDeg},  // Geminids
        {48.0 * kDeg, 58.0 * kDeg},   // Perseids
        {230.0 * kDeg, 49.0 * kDeg},  // Quadrantids
        {200.0 * kDeg, 80.0 * kDeg},  // never sets at northern sites
        {50.0 * kDeg, -60.0 * kDeg},  // never rises at the northern sites
        {271.0 * kDeg, -25.0 * kDeg},
    };
    const double jd0 = JulianDateTime(2026, 12, 14, 0, 0, 0, 0);
    for (const Site& site : kSites) {
        for (const auto& r : radiants) {
            for (int hour = 0; hour < 24; hour += 2) {
                const double jd = jd0 + hour / 24.0;
                double el = 0, az = 0;
                const int32_t up = RadiantAltAzim(jd, site.latitudeDeg, site.westDeg, r[0], r[1],
                                                  el, az);
                double erfaAz = 0, erfaEl = 0;
                ErfaAzimElev(jd, site, r[0], r[1], erfaAz, erfaEl);
                // 1e-7 rad: the sidereal time agrees with the IAU 1982 model to 1e-6 degree.
                EXPECT_NEAR(el, erfaEl, 1e-7) << site.name << " hour " << hour;
                // Azimuth here runs from north through west.
                EXPECT_NEAR(AngleDifference(az, 2.0 * kPi - erfaAz), 0.0, 1e-7)
                    << site.name << " hour " << hour;
                // Azimuth comes back from 0 up to, but not including, 2 pi.
                EXPECT_GE(az, 0.0);
                EXPECT_LT(az, 2.0 * kPi);
                // Elevations within 1e-6 rad of the horizon are not judged, since the two
                // computations may fall on opposite sides of it there.
                if (std::fabs(erfaEl) > 1e-6) {
                    EXPECT_EQ(up, erfaEl > 0 ? 1 : 0) << site.name;
                }
            }
        }
    }
    // Non-finite input gives "below the horizon", and returns.
    double el = 0, az = 0;
    EXPECT_EQ(RadiantAltAzim(INFINITY, 40.0, 0.0, 1.0, 0.5, el, az), 0);
    EXPECT_TRUE(std::isnan(el));
}

// ZenithAttraction takes latitude and east longitude in radians, unlike RadiantAltAzim, hence the
// negated west degrees.
TEST(ZenithAttraction, MovesTheRadiantAsTheClassicalRelationSays) {
    const double jd = JulianDateTime(2026, 12, 14, 3, 30, 0, 0);
    for (const Site& site : kSites) {
        for (double vg : {12.0, 35.0, 71.0}) {
            const double ra = 112.0 * kDeg, dec = 33.0 * kDeg;
            double appRA = 0, appDec = 0, vInf = 0;
            ZenithAttraction(ra, dec, vg, jd, site.latitudeDeg * kDeg, -site.westDeg * kDeg,
                             appRA, appDec, vInf);
            // vInf depends on vg alone; for vg = 12 it is sqrt(144 + 123.06), about 16.34.
            EXPECT_DOUBLE_EQ(vInf, std::sqrt(vg * vg + 123.06));

            double az = 0, el = 0, appAz = 0, appEl = 0;
            ErfaAzimElev(jd, site, ra, dec, az, el);
            ErfaAzimElev(jd, site, appRA, appDec, appAz, appEl);
            const double z = kPi / 2.0 - el, appZ = kPi / 2.0 - appEl;
            // The radiant keeps its azimuth and moves toward the zenith by Schiaparelli's
            // tan((z - z') / 2) = (v_inf - vg) / (v_inf + vg) tan(z' / 2); 1e-7 rad covers the
            // sidereal time's 1e-6 degree against the IAU 1982 model.
            EXPECT_NEAR(AngleDifference(appAz, az), 0.0, 1e-7) << site.name << " vg " << vg;
            EXPECT_LT(appZ, z) << site.name;
            EXPECT_NEAR(std::tan((z - appZ) / 2.0),
                        (vInf - vg) / (vInf + vg) * std::tan(appZ / 2.0), 1e-7)
                << site.name << " vg " << vg;
        }
    }
}

namespace {

// A unit vector turned so that the north pole goes to (ra0, dec0).
void RotatedToRadiant(double x, double y, double z, double ra0, double dec0, double& ra,
                      double& dec) {
    // Turns about the y axis by 90 degrees minus dec0, which takes (0, 0, 1) to dec0 in the x-z
    // plane, then about z by ra0, so (0, 0, 1) ends at RA ra0, Dec dec0. The input must be a unit
    // vector for asin to return the declination.
    const double t = kPi / 2.0 - dec0;
    const double x1 = x * std::cos(t) + z * std::sin(t), z1 = -x * std::sin(t) + z * std::cos(t);
    const double x2 = x1 * std::cos(ra0) - y * std::sin(ra0), y2 = x1 * std::sin(ra0) + y * std::cos(ra0);
    ra = std::atan2(y2, x2);
    dec = std::asin(z1);
}

}  // namespace

// Each track lies on a great circle at a set least distance, miss, from the radiant, and is timed
// so that its angular speed is speedFactor times what the shower velocity gives. Only tracks that
// move away from the radiant near that speed and within limit return their least distance; all
// others return -1.
TEST(TrackRadiantDistances, FitsOnlyTracksMovingAwayAtTheShowerSpeed) {
    const double radiantRA = 112.0 * kDeg, radiantDec = 33.0 * kDeg, velocity = 36.7;
    const double elevationBegin = 40.0 * kDeg, elevationEnd = 35.0 * kDeg, height = 100.0;
    const double limit = 4.5 * kDeg;
    // A great circle passing `miss` from the radiant; points at arc t along it from the closest
    // point, seen from the radiant at cos(angle) = cos(t) cos(miss).
    auto track = [&](double miss, double t1, double t2, double speedFactor) {
        double ra1, dec1, ra2, dec2;
        RotatedToRadiant(std::cos(t1) * std::sin(miss), std::sin(t1), std::cos(t1) * std::cos(miss),
                         radiantRA, radiantDec, ra1, dec1);
        RotatedToRadiant(std::cos(t2) * std::sin(miss), std::sin(t2), std::cos(t2) * std::cos(miss),
                         radiantRA, radiantDec, ra2, dec2);
        const double a = std::acos(std::cos(t1) * std::cos(miss));
        const double b = std::acos(std::cos(t2) * std::cos(miss));
        const double s = 6378.0 * std::sin((elevationBegin + elevationEnd) / 2.0);
        // Slant range to height along a line of sight at the mean elevation on a sphere of radius
        // R = 6378: solving (R + h)^2 = R^2 + r^2 + 2 R r sin(el) gives r = sqrt(s^2 + 2 R h +
        // h^2) - s with s = R sin(el).
        const double range = std::sqrt(s * s + 12756.0 * height + height * height) - s;
        const double seconds =
            range * std::fabs(b - a) / (speedFactor * velocity * std::sin((a + b) / 2.0));
        const double jd = 2461388.6;
        return TrackRadiantDistances(jd, ra1, dec1, elevationBegin, jd + seconds / 86400.0, ra2,
                                     dec2, elevationEnd, velocity, radiantRA, radiantDec, limit,
                                     height);
    };
    // A speed 25 % off either way still fits, but 35 % off does not. Swapping t1 and t2 makes the
    // track approach the radiant, which is refused at any speed. A miss of 6 degrees lies beyond
    // the 4.5 degree limit, and a miss of 0 gives a distance of 0.
    const struct {
        const char* what;
        double miss, t1, t2, speedFactor, expected;  // expected < 0: -1
    } cases[] = {
        {"on speed, near the radiant", 2.0 * kDeg, 0.2, 0.35, 1.0, 2.0 * kDeg},
        {"25 % fast", 2.0 * kDeg, 0.2, 0.35, 1.25, 2.0 * kDeg},
        {"25 % slow", 3.0 * kDeg, 0.3, 0.4, 0.75, 3.0 * kDeg},
        {"35 % fast", 2.0 * kDeg, 0.2, 0.35, 1.35, -1.0},
        {"35 % slow", 2.0 * kDeg, 0.2, 0.35, 0.65, -1.0},
        {"toward the radiant", 2.0 * kDeg, 0.35, 0.2, 1.0, -1.0},
        {"toward the radiant, any speed", 2.0 * kDeg, 0.35, 0.2, 0.5, -1.0},
        {"beyond the largest distance", 6.0 * kDeg, 0.2, 0.35, 1.0, -1.0},
        {"starting at the radiant", 0.0, 0.0, 0.3, 1.0, 0.0},
        {"through the radiant", 0.0, 0.1, 0.3, 1.0, 0.0},
    };
    for (const auto& c : cases) {
        const double d = track(c.miss, c.t1, c.t2, c.speedFactor);
        if (c.expected < 0)
            EXPECT_EQ(d, -1.0) << c.what;
        else
            EXPECT_NEAR(d, c.expected, 1e-6) << c.what;  // acos near 1 resolves 1e-8 rad
    }
    // Begin and end at the same place, and NaN input, do not fit.
    EXPECT_EQ(TrackRadiantDistances(2461388.6, 1.0, 0.5, 0.7, 2461388.61, 1.0, 0.5, 0.7, velocity,
                                    radiantRA, radiantDec, limit, height),
              -1.0);
    EXPECT_EQ(TrackRadiantDistances(2461388.6, NAN, 0.5, 0.7, 2461388.61, 1.0, 0.5, 0.7, velocity,
                                    radiantRA, radiantDec, limit, height),
              -1.0);
}
