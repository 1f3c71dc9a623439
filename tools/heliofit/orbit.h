#pragma once
// Orbit of a meteoroid from one trajectory solution: the observed radiant, speed, time and a
// point of the trajectory become the geocentric radiant and speed (Earth rotation removed,
// Earth gravity and zenith attraction corrected), the geocentric and heliocentric ecliptic
// radiants, the heliocentric speed, the solar longitude and the heliocentric orbital elements,
// with standard deviations from Monte Carlo trials.
//
// Angles are radians; ecliptic quantities refer to the ecliptic and equinox J2000.0;
// longitudes are positive EAST here (the trajectory solution's convention).
#include <string>

namespace heliofit {

// One trajectory solution, and (same layout) its standard deviations. The sigmas of both dates
// are the time sigma in days.
struct TrajectorySolution {
    double ra = 0.0;         // observed radiant, J2000 (radians)
    double dec = 0.0;
    double speed = 0.0;      // km/s relative to the ground
    double latitude = 0.0;   // geodetic, of the trajectory point (radians)
    double longitude = 0.0;  // east positive (radians)
    double height = 0.0;     // km above the WGS84 ellipsoid
    double jdUTC = 0.0;
    double jdTT = 0.0;
};
using TrajectorySigmas = TrajectorySolution;

// The orbit, and (same layout) its sigmas: in the sigma record the solar-longitude place holds
// the change of the solar longitude over 10 seconds and the a place holds 0.
struct OrbitRecord {
    double raGeo = 0.0;
    double decGeo = 0.0;
    double vGeo = 0.0;           // km/s
    double vHelio = 0.0;         // km/s
    double lambdaGeo = 0.0;      // geocentric ecliptic longitude of the radiant
    double betaGeo = 0.0;
    double lambdaHelio = 0.0;    // heliocentric ecliptic longitude of the radiant
    double betaHelio = 0.0;
    double solarLongitude = 0.0;
    double inverseA = 0.0;       // 1/km
    double a = 0.0;              // km (999 AU for an open orbit)
    double e = 0.0;
    double q = 0.0;              // km
    double inclination = 0.0;
    double perihelionArgument = 0.0;  // omega
    double node = 0.0;                // Omega
    double perihelionLongitude = 0.0; // pi
};

constexpr double EarthTwoGM = 797200.8836;       // km^3/s^2, twice the Earth's GM
constexpr double SunGM = 132712440018.0;         // km^3/s^2
constexpr double SiderealDaySeconds = 86164.091;
constexpr double AstronomicalUnitKm = 149597870.7;
constexpr double TTminusTAI = 32.184;            // s
constexpr double OpenOrbitA = 1.494482728e11;    // km, printed as 999 AU

OrbitRecord ComputeOrbit(const TrajectorySolution& trajectory);

// The nominal orbit and its sigmas from 100 trials drawn with the suite's generator; each trial
// prints its line on standard output.
void OrbitMonteCarlo(const TrajectorySolution& nominal, const TrajectorySigmas& sigmas,
                     OrbitRecord& orbit, OrbitRecord& orbitSigmas);

// Greenwich sidereal time of the orbit computation (degrees, 0..360) at a UTC Julian date.
double GreenwichMeanSiderealTime(double jdUTC);

}  // namespace heliofit
