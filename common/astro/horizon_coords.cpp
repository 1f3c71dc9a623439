// Equatorial to horizon coordinates and back, for a site at latitude phi and a local sidereal
// time LST (all radians). Azimuth is measured from north through east.
//
// RADec2AzimElev
//   Given:    RA, Dec, latitude, LST.
//   Returned: azimuth in [0, 2 pi] (to within 4e-10, pi being taken as 3.141592654), elevation
//             in [-pi/2, pi/2]; status 0, or -1 for non-finite input (results NaN).
//   Notes:    hour angle H = LST - RA brought into [-pi, pi] (pi as 3.14159265359, 2 pi as
//             6.28318530718); azimuth = atan2(sin H, sin phi cos H - cos phi tan Dec) + pi;
//             elevation = asin(sin phi sin Dec + cos phi cos Dec cos H), argument clamped.
//             At the poles the azimuth follows the hour angle (the formula's limit).
//
// AzimElev2RADec
//   Given:    azimuth, elevation, latitude, LST.
//   Returned: RA in [0, 2 pi] (2 pi taken as 6.283185308) and Dec; status 0, or -1 for
//             non-finite input (results NaN).
//   Notes:    Dec = asin(sin El sin phi + cos El cos phi cos Az) (argument clamped),
//             H = atan2(-sin Az, cos phi tan El - cos Az sin phi), RA = LST - H.
//   Round trip with RADec2AzimElev: 1e-9 rad away from the poles of either frame.
#include <cmath>
#include <limits>

#include "common/astro/angle_range.h"
#include "common/astro/time_coords.h"

namespace common::astro {

namespace {

bool AllFinite(double a, double b, double c, double d) {
    return std::isfinite(a) && std::isfinite(b) && std::isfinite(c) && std::isfinite(d);
}

}  // namespace

int32_t RADec2AzimElev(double ra, double dec, double latitude, double lst, double& azimuth,
                       double& elevation) {
    if (!AllFinite(ra, dec, latitude, lst)) {
        azimuth = elevation = std::numeric_limits<double>::quiet_NaN();
        return -1;
    }
    const double hourAngle = BringIntoRange(lst - ra, -3.14159265359, 3.14159265359,
                                                    6.28318530718, RangeTop::Included);
    const double sinPhi = std::sin(latitude);
    const double cosPhi = std::cos(latitude);
    azimuth = std::atan2(std::sin(hourAngle), sinPhi * std::cos(hourAngle) - cosPhi * std::tan(dec)) +
              3.141592654;
    elevation = std::asin(ClampUnit(sinPhi * std::sin(dec) +
                                            cosPhi * std::cos(dec) * std::cos(hourAngle)));
    return 0;
}

int32_t AzimElev2RADec(double azimuth, double elevation, double latitude, double lst, double& ra,
                       double& dec) {
    if (!AllFinite(azimuth, elevation, latitude, lst)) {
        ra = dec = std::numeric_limits<double>::quiet_NaN();
        return -1;
    }
    const double sinPhi = std::sin(latitude);
    const double cosPhi = std::cos(latitude);
    dec = std::asin(ClampUnit(std::sin(elevation) * sinPhi +
                                      std::cos(elevation) * cosPhi * std::cos(azimuth)));
    const double hourAngle = std::atan2(-std::sin(azimuth),
                                        cosPhi * std::tan(elevation) - std::cos(azimuth) * sinPhi);
    const double twoPi = 6.283185308;
    ra = BringIntoRange(lst - hourAngle, 0.0, twoPi, twoPi, RangeTop::Included);
    return 0;
}

}  // namespace common::astro
