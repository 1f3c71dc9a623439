// ZenithAttraction
//   Given:    geocentric radiant RA, Dec (radians), geocentric velocity vg (km/s), Julian date
//             (UT), site latitude (radians) and longitude (radians, positive EAST).
//   Returned: apparent RA, Dec (radians) and the velocity at infinity (km/s).
//   Notes:    v_inf = sqrt(vg^2 + 123.06) (123.06 km^2/s^2 being the square of the escape
//             velocity at the meteor layer). The radiant keeps its azimuth; its zenith distance z
//             becomes z' = z/2 + asin(sin(z/2) vg / v_inf), which is the classical relation
//             tan((z - z')/2) = (v_inf - vg) / (v_inf + vg) tan(z'/2). The longitude is turned
//             into the west-positive degrees of `LocalSiderealTime` with 180 / pi,
//             pi = 4 atan(1); a caller holding a west-positive longitude negates it first.
#include <cmath>

#include "common/astro/angle_range.h"
#include "common/showers/showers.h"
#include "common/astro/time_coords.h"

using common::astro::AzimElev2RADec;
using common::astro::LocalSiderealTime;
using common::astro::RADec2AzimElev;

namespace common::showers {

void ZenithAttraction(double ra, double dec, double vg, double jd, double latitude,
                      double longitudeEast, double& apparentRA, double& apparentDec,
                      double& velocityInfinity) {
    const double pi = 4.0 * std::atan(1.0);
    velocityInfinity = std::sqrt(vg * vg + 123.06);

    const double lst = LocalSiderealTime(jd, -longitudeEast * 180.0 / pi) * pi / 180.0;
    double azimuth = 0.0, elevation = 0.0;
    RADec2AzimElev(ra, dec, latitude, lst, azimuth, elevation);

    const double z = pi / 2.0 - elevation;
    const double apparentZ =
        z / 2.0 + std::asin(common::astro::ClampUnit(std::sin(z / 2.0) * vg / velocityInfinity));
    AzimElev2RADec(azimuth, pi / 2.0 - apparentZ, latitude, lst, apparentRA, apparentDec);
}

}  // namespace common::showers
