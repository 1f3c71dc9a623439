/*
 * Gives the frame conversions the orbit computation needs: IAU 1980 nutation and IAU 1976
 * precession from ERFA, Laskar's mean obliquity, RA and Dec of a vector, and the Earth's
 * heliocentric place in the J2000 ecliptic. The functions share no state.
 */
#include "tools/heliofit/reference_frames.h"

#include <erfa.h>

#include <cmath>

#include "tools/heliofit/orbit.h"

namespace heliofit {
namespace {

constexpr double DegPerRad = 180.0 / M_PI;
constexpr double ArcsecPerDeg = 3600.0;

}  // namespace

void Nutation(double jdTT, double& deltaPsiDeg, double& deltaEpsilonDeg) {
    double dpsi = 0.0;
    double deps = 0.0;
    // The whole date goes in the first part of ERFA's two-part date; the angles come back in
    // radians.
    eraNut80(jdTT, 0.0, &dpsi, &deps);
    deltaPsiDeg = dpsi * DegPerRad;
    deltaEpsilonDeg = deps * DegPerRad;
}

double MeanObliquity(double jd) {
    // Laskar (1986), coefficients in arcseconds, constant term 23 deg 26' 21.448".
    static const double Coefficients[] = {-4680.93, -1.55, 1999.25, -51.38, -249.67,
                                          -39.05,   7.12,  27.87,   5.79,   2.45};
    // u counts 10000 Julian years from J2000, and the loop multiplies before adding, so the terms
    // run over u to u^10. A century on, u = 0.01 and the first term is -46.81", about -0.0130
    // degree.
    const double u = (jd - 2451545.0) / 3652500.0;
    double sum = 0.0;
    double power = 1.0;
    for (double c : Coefficients) {
        power *= u;
        sum += c * power;
    }
    return 23.43929111 + sum / ArcsecPerDeg;
}

void PrecessRADec(double ra, double dec, double jdFrom, double jdTo, double& raOut,
                  double& decOut) {
    double zeta = 0.0;
    double z = 0.0;
    double theta = 0.0;
    eraPrec76(jdFrom, 0.0, jdTo, 0.0, &zeta, &z, &theta);
    const double a = std::cos(dec) * std::sin(ra + zeta);
    const double b = std::cos(theta) * std::cos(dec) * std::cos(ra + zeta) -
                     std::sin(theta) * std::sin(dec);
    const double c = std::sin(theta) * std::cos(dec) * std::cos(ra + zeta) +
                     std::cos(theta) * std::sin(dec);
    // fmod leaves a value in (-2 pi, 2 pi); the next line folds the negatives into 0..2 pi.
    raOut = std::fmod(std::atan2(a, b) + z, 2.0 * M_PI);
    if (raOut < 0.0) raOut += 2.0 * M_PI;
    // Rounding can push c just past 1 in size, where asin gives nan; the clamp stops that.
    decOut = std::asin(std::fmax(-1.0, std::fmin(1.0, c)));
}

void Cartesian2RADec(const double v[3], double& ra, double& dec, double& r) {
    r = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    // A zero vector would divide by zero below.
    if (r == 0.0) {
        ra = dec = 0.0;
        return;
    }
    ra = std::atan2(v[1] / r, v[0] / r);
    if (ra < 0.0) ra += 2.0 * M_PI;
    dec = std::asin(std::fmax(-1.0, std::fmin(1.0, v[2] / r)));
}

void EarthHeliocentricJ2000(double jdTT, double position[3]) {
    double heliocentric[2][3];
    double barycentric[2][3];
    // Split the date for ERFA's full precision.
    eraEpv00(2400000.5, jdTT - 2400000.5, heliocentric, barycentric);
    const double eps = 23.43929111 / DegPerRad;
    const double x = heliocentric[0][0] * AstronomicalUnitKm;
    const double y = heliocentric[0][1] * AstronomicalUnitKm;
    const double z = heliocentric[0][2] * AstronomicalUnitKm;
    position[0] = x;
    position[1] = std::cos(eps) * y + std::sin(eps) * z;
    position[2] = -std::sin(eps) * y + std::cos(eps) * z;
}

}  // namespace heliofit
