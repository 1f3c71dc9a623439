// Radiant geometry: where a radiant stands at a site, and whether a track fits it.
//
// RadiantAltAzim
//   Given:    Julian date (UT); site latitude in degrees and longitude in degrees positive WEST;
//             radiant RA and Dec in radians.
//   Returned: elevation (radians) and azimuth (radians, from north through WEST, [0, 2 pi));
//             1 when the radiant is above the horizon, else 0.
//   Notes:    the latitude and the sidereal time are turned into radians with pi / 180,
//             pi = 4 atan(1). Above the horizon means the hour angle lies within the half-arc
//             H0 = acos(-tan(latitude) tan(Dec)) (pi for a radiant that never sets, -pi for one
//             that never rises), which is elevation >= 0 to rounding. The elevation's arc sine
//             argument is clamped against rounding. Non-finite input gives NaN and 0.
//
// TrackRadiantDistances
//   Given:    begin and end of a track (Julian date, RA, Dec, elevation; radians), the shower
//             velocity (km/s), the radiant (RA, Dec; radians), the largest distance (radians)
//             and the meteor height (km).
//   Returned: the radiant's angular distance from the track's great circle (radians), or -1.
//   Notes:    a, b = radiant to begin and to end, c = begin to end (arc cosines of dot products,
//             clamped to [-1, 1] against rounding). A track that does not move away from the
//             radiant (a >= b), or whose begin and end coincide, does not fit. The distance is
//             acos(sqrt(k)), k = (cos^2 a + cos^2 b - 2 cos a cos b cos c) / sin^2 c clamped to
//             [0, 1], the squared length of the radiant's projection onto the track's plane.
//             The speed is the angular rate times the range to a shell at the meteor height above
//             a 6378-km sphere, seen at the track's mean elevation, over sin((a + b) / 2); it must
//             be within 30 % of the shower velocity, and the distance below the largest distance.
#include <cmath>

#include "common/astro/angle_range.h"
#include "common/showers/showers.h"
#include "common/astro/time_coords.h"

using common::astro::LocalSiderealTime;

namespace common::showers {

namespace {

const double kPi = 4.0 * std::atan(1.0);

struct Vector {
    double x, y, z;
};

Vector UnitVector(double ra, double dec) {
    return {std::cos(dec) * std::cos(ra), std::cos(dec) * std::sin(ra), std::sin(dec)};
}

double Dot(const Vector& a, const Vector& b) {
    return common::astro::ClampUnit(a.x * b.x + a.y * b.y + a.z * b.z);
}

}  // namespace

int32_t RadiantAltAzim(double jd, double latitudeDeg, double longitudeWestDeg, double ra,
                       double dec, double& elevation, double& azimuth) {
    const double degToRad = kPi / 180.0;
    const double latitude = latitudeDeg * degToRad;

    const double cosH0 = -std::tan(latitude) * std::tan(dec);
    double h0;
    if (cosH0 < -1.0)
        h0 = kPi;  // never sets
    else if (cosH0 > 1.0)
        h0 = -kPi;  // never rises
    else
        h0 = std::acos(cosH0);

    const double v =
        common::astro::BringIntoRange(ra - LocalSiderealTime(jd, longitudeWestDeg) * degToRad, -kPi, kPi,
                                      2.0 * kPi, common::astro::RangeTop::Included);
    azimuth = common::astro::BringIntoRange(
        kPi + std::atan2(std::sin(v), std::sin(latitude) * std::cos(v) -
                                          std::tan(dec) * std::cos(latitude)),
        0.0, 2.0 * kPi, 2.0 * kPi, common::astro::RangeTop::Excluded);
    elevation = std::asin(common::astro::ClampUnit(std::sin(latitude) * std::sin(dec) +
                                                   std::cos(dec) * std::cos(latitude) * std::cos(v)));
    return (-h0 <= v && v <= h0) ? 1 : 0;
}

double TrackRadiantDistances(double jdBegin, double raBegin, double decBegin, double elevationBegin,
                             double jdEnd, double raEnd, double decEnd, double elevationEnd,
                             double showerVelocity, double radiantRA, double radiantDec,
                             double largestDistance, double meteorHeightKm) {
    const Vector radiant = UnitVector(radiantRA, radiantDec);
    const Vector begin = UnitVector(raBegin, decBegin);
    const Vector end = UnitVector(raEnd, decEnd);
    const double cosA = Dot(radiant, begin);
    const double cosB = Dot(radiant, end);
    const double cosC = Dot(begin, end);
    const double a = std::acos(cosA);
    const double b = std::acos(cosB);

    if (!(a < b)) return -1.0;  // moves toward the radiant (or NaN input)

    double distance = 0.0;
    if (cosA != 1.0 && cosB != 1.0) {
        const double sin2C = 1.0 - cosC * cosC;
        if (!(sin2C > 0.0)) return -1.0;  // begin and end coincide: no great circle
        double k = (cosA * cosA + cosB * cosB - 2.0 * cosA * cosB * cosC) / sin2C;
        k = std::fmin(std::fmax(k, 0.0), 1.0);
        distance = std::acos(std::sqrt(k));
    }

    const double s = 6378.0 * std::sin((elevationBegin + elevationEnd) / 2.0);
    const double h = meteorHeightKm;
    const double range = std::sqrt(s * s + 12756.0 * h + h * h) - s;
    const double speed =
        range * std::fabs(a - b) / ((jdEnd - jdBegin) * 86400.0) / std::sin((a + b) / 2.0);

    if (std::fabs(speed - showerVelocity) * 100.0 / showerVelocity < 30.0 &&
        distance < largestDistance)
        return distance;
    return -1.0;
}

}  // namespace common::showers
