// LatLonHeight2ECEF
//   Given:    WGS84 geodetic latitude and longitude in degrees (longitude EAST positive),
//             height above the ellipsoid in km.
//   Returned: Earth-centred, Earth-fixed x, y, z in km (x toward longitude 0 on the equator,
//             z toward the north pole).
//   Notes:    closed form with the WGS84 equatorial radius 6378.137 km and first eccentricity
//             squared 0.006694379990141236; degrees to radians by dividing by
//             57.29577951308232. Exact to rounding (below a micrometre). Callers holding
//             west-positive longitudes negate them first.
#include <cmath>

#include "common/astro/time_coords.h"

namespace common::astro {

void LatLonHeight2ECEF(double latitudeDeg, double longitudeEastDeg, double heightKm, double& x,
                       double& y, double& z) {
    const double phi = latitudeDeg / 57.29577951308232;
    const double lambda = longitudeEastDeg / 57.29577951308232;
    const double sinPhi = std::sin(phi);
    const double n = 6378.137 / std::sqrt(1.0 - 0.006694379990141236 * sinPhi * sinPhi);
    x = (n + heightKm) * std::cos(phi) * std::cos(lambda);
    y = (n + heightKm) * std::cos(phi) * std::sin(lambda);
    z = (0.9933056200098588 * n + heightKm) * sinPhi;
}

}  // namespace common::astro
