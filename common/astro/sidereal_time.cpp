// LocalSiderealTime
//   Given:    Julian date (UT), longitude in degrees positive WEST.
//   Returned: local mean sidereal time in degrees [0, 360); NaN for non-finite input.
//   Notes:    the mean sidereal time at Greenwich as a polynomial in days d and centuries T from
//             J2000 (the IAU 1982 expression in UT), less the west longitude. It agrees with the
//             IAU 1982 model to about 1e-6 degree, with UT taken for UT1 (|UT1 - UT| < 0.9 s,
//             that is below 0.004 degree).
#include "common/astro/angle_range.h"
#include "common/astro/time_coords.h"

namespace common::astro {

double LocalSiderealTime(double jd, double longitudeWestDeg) {
    const double d = jd - 2451545.0;
    const double t = d / 36525.0;
    const double lst = 280.46061837 + 360.98564736629 * d + 0.000387933 * t * t -
                       t * t * t / 38710000.0 - longitudeWestDeg;
    return ReduceDegrees(lst);
}

}  // namespace common::astro
