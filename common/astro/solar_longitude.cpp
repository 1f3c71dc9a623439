// SolarLongitude
//   Given:    Julian date (UT).
//   Returned: the sun's geometric longitude in degrees [0, 360), referred to the equinox J2000;
//             NaN for a non-finite date.
//   Notes:    mean longitude L0 and mean anomaly M as polynomials in Julian centuries T from
//             J2000, the equation of centre C from M, then -0.01397 degrees per year since 2000
//             (the calendar year of the date) for the precession from the equinox of date to
//             J2000. M is turned into radians with pi = 4 atan(1). Accuracy about 0.01 degree
//             for dates within a few centuries of 2000; nutation and aberration are left out.
#include <cmath>
#include <limits>

#include "common/astro/angle_range.h"
#include "common/astro/time_coords.h"

namespace common::astro {

double SolarLongitude(double jd) {
    if (!std::isfinite(jd)) return std::numeric_limits<double>::quiet_NaN();
    const double pi = 4.0 * std::atan(1.0);
    const double t = (jd - 2451545.0) / 36525.0;

    const double l0 = ReduceDegrees(280.46645 + 36000.76983 * t + 0.0003032 * t * t);
    double m = ReduceDegrees(357.5291 + 35999.0503 * t - 0.0001559 * t * t -
                                     0.00000048 * t * t * t);
    m = m * pi / 180.0;
    const double c = (1.9146 - 0.004817 * t - 0.000014 * t * t) * std::sin(m) +
                     (0.019993 - 0.000101 * t) * std::sin(2.0 * m) + 0.00029 * std::sin(3.0 * m);

    int32_t year, month, day, hour, minute, second, millisecond;
    if (CalendarDateTime(jd, year, month, day, hour, minute, second, millisecond) != 0)
        return std::numeric_limits<double>::quiet_NaN();
    return ReduceDegrees(l0 + c - 0.01397 * (year - 2000));
}

}  // namespace common::astro
