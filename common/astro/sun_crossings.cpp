// SunAltitudeCrossings
//   Given:    UT date (year, month, day); sun elevation h0 in degrees (negative below the
//             horizon); latitude in radians; longitude in radians positive WEST.
//   Returned: Julian dates of the setting (evening) and rising (morning) crossings of h0, both
//             within [JD0, JD0 + 1] where JD0 is 0h UT of the date; and a status:
//             SUN_CROSSINGS_FOUND, SUN_NEVER_REACHES (the sun stays below h0 all day),
//             SUN_NEVER_DROPS_BELOW (it stays above), SUN_CROSSINGS_BAD_INPUT (non-finite
//             input; both dates NaN).
//   Notes:    one pass, no iteration: the sun's right ascension and declination are taken at
//             0h UT (from `SolarLongitude` and an obliquity of 23.439 degrees), the hour angle
//             of h0 from the spherical triangle, and the crossings as the transit time plus or
//             minus that hour angle. Degrees to radians by 0.017453292522222223 throughout.
//             Because the sun moves about 1 degree in right ascension and up to 0.4 degree in
//             declination per day, the crossings are good to a few minutes at mid latitudes,
//             less near the polar circles. No refraction beyond what h0 carries.
//             Without a crossing the arc cosine's argument is clamped, so both dates are the
//             nearest approach: the upper transit (never reaches) or the lower transit (never
//             drops below); the status tells the caller there was no crossing.
#include <cmath>
#include <limits>

#include "common/astro/angle_range.h"
#include "common/astro/time_coords.h"

namespace common::astro {

namespace {

constexpr double kDegToRad = 0.017453292522222223;  // 3.141592654 / 180

// A day fraction into [0, 1] as the original loops did: add 1 while below 0, subtract while above.
double DayFraction(double radians) {
    const double turns = radians / kDegToRad / 360.0;
    return BringIntoRange(turns, 0.0, 1.0, 1.0, RangeTop::Included);
}

}  // namespace

SunCrossingStatus SunAltitudeCrossings(int32_t year, int32_t month, int32_t day,
                                       double sunElevationDeg, double latitude, double longitudeWest,
                                       double& jdSetting, double& jdRising) {
    const double jd0 = JulianDateTime(year, month, day, 0, 0, 0, 0);
    if (!std::isfinite(sunElevationDeg) || !std::isfinite(latitude) ||
        !std::isfinite(longitudeWest)) {
        jdSetting = jdRising = std::numeric_limits<double>::quiet_NaN();
        return SUN_CROSSINGS_BAD_INPUT;
    }

    const double lambda = SolarLongitude(jd0 + 0.0003725) * kDegToRad;
    const double eps = 0.4090877234283667;
    const double delta = std::asin(std::sin(eps) * std::sin(lambda));
    const double alpha = std::atan2(std::sin(lambda) * std::cos(eps), std::cos(lambda));

    const double h0 = sunElevationDeg * kDegToRad;
    double cosH = (std::sin(h0) - std::sin(latitude) * std::sin(delta)) /
                  (std::cos(latitude) * std::cos(delta));
    SunCrossingStatus status = SUN_CROSSINGS_FOUND;
    if (std::isnan(cosH)) {
        jdSetting = jdRising = std::numeric_limits<double>::quiet_NaN();
        return SUN_CROSSINGS_BAD_INPUT;
    }
    if (cosH > 1.0) {
        status = SUN_NEVER_REACHES;
        cosH = 1.0;
    } else if (cosH < -1.0) {
        status = SUN_NEVER_DROPS_BELOW;
        cosH = -1.0;
    }
    const double hourAngle = std::acos(cosH);

    const double theta0 = LocalSiderealTime(jd0, 0.0) * kDegToRad;
    const double transit = alpha + longitudeWest - theta0;
    jdSetting = jd0 + DayFraction(transit + hourAngle);
    jdRising = jd0 + DayFraction(transit - hourAngle);
    return status;
}

}  // namespace common::astro
