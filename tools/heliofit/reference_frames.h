#pragma once
// Precession, nutation, obliquity and the Earth's heliocentric place for the orbit computation.
// Precession, nutation and the Earth's place come from ERFA (IAU 1976, IAU 1980, and the
// Earth's ephemeris, which is better than a truncated analytic series); the obliquity is
// Laskar's polynomial.

namespace heliofit {

// Nutation in longitude and in obliquity (degrees) at a TT Julian date, IAU 1980 theory.
void Nutation(double jdTT, double& deltaPsiDeg, double& deltaEpsilonDeg);

// Mean obliquity of the ecliptic (degrees) at a Julian date: Laskar's polynomial of degree 10
// in U = (JD - 2451545) / 3652500, valid over +-10000 years of J2000.
double MeanObliquity(double jd);

// RA, Dec (radians) carried from the mean equator and equinox of one epoch to another (Julian
// dates), IAU 1976 precession; RA folded into 0..2 pi.
void PrecessRADec(double ra, double dec, double jdFrom, double jdTo, double& raOut,
                  double& decOut);

// Length and direction of a vector: RA in 0..2 pi, Dec in -pi/2..pi/2. A zero vector gives
// r = 0 and RA = Dec = 0.
void Cartesian2RADec(const double v[3], double& ra, double& dec, double& r);

// Heliocentric position of the Earth (km) at a TT Julian date, in the ecliptic and equinox
// J2000 (mean obliquity 23.43929111 degrees).
void EarthHeliocentricJ2000(double jdTT, double position[3]);

}  // namespace heliofit
