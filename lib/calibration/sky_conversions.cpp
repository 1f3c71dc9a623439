/*
 * Converts between sky frames by plain spherical trigonometry: RA/Dec to azimuth/elevation and
 * back at the plate state's latitude and sidereal time, standard coordinates back to RA/Dec, and
 * degree normalisation. Angle wrapping is applied only to finite values.
 */
#include "lib/calibration/sky_conversions.h"

#include <cmath>
#include <limits>

#include "common/astro/time_coords.h"

namespace calibration {
namespace {
constexpr double kPi = 3.14159265358979323846;
constexpr double kTwoPi = 2.0 * kPi;
}

int32_t Normalize_Degrees(double angle, double& normalized) {
    // Without this guard an infinite angle would never leave the subtraction loops.
    if (!std::isfinite(angle)) {
        normalized = std::numeric_limits<double>::quiet_NaN();
        return -1;
    }
    // Larger steps go first so a huge angle takes few passes: 725 loses 360 twice to 5, and -10
    // gains 360 once to 350.
    double a = angle;
    while (a > 360000.0) a -= 360000.0;
    while (a > 36000.0) a -= 36000.0;
    while (a > 3600.0) a -= 3600.0;
    while (a > 360.0) a -= 360.0;
    while (a < -360000.0) a += 360000.0;
    while (a < -36000.0) a += 36000.0;
    while (a < -3600.0) a += 3600.0;
    while (a < 0.0) a += 360.0;
    normalized = a;
    return 0;
}

void RADec2AzEl_Site(const PlateState& plate, double ra, double dec, double& az, double& el) {
    const double phi = plate.latitude;
    double h = plate.lst - ra;
    if (std::isfinite(h)) {
        h = std::remainder(h, kTwoPi);  // into [-pi, pi]
    }
    // atan2 gives the azimuth from south, and adding pi turns it to north through east. For h = 0
    // and a star south of the zenith, atan2 is 0 and az = pi.
    az = std::atan2(std::sin(h), std::sin(phi) * std::cos(h) - std::cos(phi) * std::tan(dec)) + kPi;
    double s = std::sin(phi) * std::sin(dec) + std::cos(phi) * std::cos(dec) * std::cos(h);
    // The clamp keeps rounding past ±1 from turning asin into NaN.
    el = std::asin(std::fmax(-1.0, std::fmin(1.0, s)));
}

void AzEl2RADec_Site(const PlateState& plate, double az, double el, double& ra, double& dec) {
    const double phi = plate.latitude;
    double s = std::sin(el) * std::sin(phi) + std::cos(el) * std::cos(phi) * std::cos(az);
    dec = std::asin(std::fmax(-1.0, std::fmin(1.0, s)));
    double h = std::atan2(-std::sin(az), std::cos(phi) * std::tan(el) - std::cos(az) * std::sin(phi));
    ra = plate.lst - h;
    if (std::isfinite(ra)) {
        // fmod keeps the sign, so a negative result is lifted: -0.1 becomes 2 pi - 0.1.
        ra = std::fmod(ra, kTwoPi);
        if (ra < 0.0) ra += kTwoPi;
    }
}

void Standard2RADec_Cal(double X, double Y, double ra0, double dec0, double& ra, double& dec) {
    double a = std::atan(Y);
    // Inverse of the tangent-plane projection; the RA offset takes X's opposite sign. X = Y = 0
    // gives dra = 0 and dec = dec0.
    double dra = std::atan2(-std::cos(a) * X, std::cos(a + dec0));
    ra = ra0 + dra;
    if (std::isfinite(ra)) {
        ra = std::fmod(ra, kTwoPi);
        if (ra < 0.0) ra += kTwoPi;
    }
    dec = std::atan(std::cos(dra) * std::tan(a + dec0));
}

}  // namespace calibration
