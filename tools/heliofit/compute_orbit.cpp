// One orbit from one trajectory solution. The observed radiant and the trajectory point are
// handled in the equator and equinox J2000; the zenith attraction, which depends on the local
// sidereal time of date, is applied in the equator of date and carried back. Velocities are
// summed in the J2000 ecliptic, where the elements are computed.
#include <cmath>

#include "common/astro/time_coords.h"
#include "tools/heliofit/orbit.h"
#include "tools/heliofit/reference_frames.h"

using common::astro::AzimElev2RADec;
using common::astro::LatLonHeight2ECEF;
using common::astro::LocalSiderealTime;
using common::astro::RADec2AzimElev;
using common::astro::SolarLongitude;

namespace heliofit {
namespace {

constexpr double DegToRad = M_PI / 180.0;
constexpr double J2000 = 2451545.0;
constexpr double SecondsPerDay = 86400.0;

struct Vec3 {
    double x = 0.0, y = 0.0, z = 0.0;
};

Vec3 operator+(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Vec3 operator-(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec3 operator*(double s, Vec3 a) { return {s * a.x, s * a.y, s * a.z}; }
double Dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
double Length(Vec3 a) { return std::sqrt(Dot(a, a)); }
Vec3 Cross(Vec3 a, Vec3 b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

Vec3 UnitToward(double ra, double dec) {
    return {std::cos(dec) * std::cos(ra), std::cos(dec) * std::sin(ra), std::sin(dec)};
}

// Equator of J2000 to the ecliptic of J2000.
Vec3 ToEcliptic(Vec3 v, double epsilon) {
    return {v.x, std::cos(epsilon) * v.y + std::sin(epsilon) * v.z,
            -std::sin(epsilon) * v.y + std::cos(epsilon) * v.z};
}

void Direction(Vec3 v, double& ra, double& dec, double& length) {
    const double components[3] = {v.x, v.y, v.z};
    Cartesian2RADec(components, ra, dec, length);
}

double FoldTurn(double angle) {
    angle = std::fmod(angle, 2.0 * M_PI);
    return angle < 0.0 ? angle + 2.0 * M_PI : angle;
}

// Ecliptic longitude and latitude of the radiant of a velocity (the direction it comes from).
void RadiantOfVelocity(Vec3 v, double& longitude, double& latitude) {
    latitude = std::atan2(-v.z, std::sqrt(v.x * v.x + v.y * v.y));
    longitude = std::atan2(-v.y, -v.x);
    if (longitude < 0.0) longitude += 2.0 * M_PI;
}

Vec3 EarthPosition(double jdTT) {
    double p[3];
    EarthHeliocentricJ2000(jdTT, p);
    return {p[0], p[1], p[2]};
}

void Elements(Vec3 r, Vec3 v, OrbitRecord& orbit) {
    const double mu = SunGM;
    const double rLength = Length(r);
    const double speed2 = Dot(v, v);
    const Vec3 h = Cross(r, v);
    const Vec3 node{-h.y, h.x, 0.0};
    const double nodeLength = Length(node);

    double inclination = std::atan2(std::sqrt(h.x * h.x + h.y * h.y), h.z);
    if (inclination > M_PI) inclination -= M_PI;
    orbit.inclination = inclination;

    double ascending = nodeLength == 0.0 ? 0.0 : std::atan2(h.x, -h.y);
    if (ascending < 0.0) ascending += 2.0 * M_PI;
    orbit.node = ascending;

    const Vec3 eVector = (1.0 / mu) * ((speed2 - mu / rLength) * r - Dot(r, v) * v);
    const double e = Length(eVector);
    orbit.e = e;
    orbit.inverseA = 2.0 / rLength - speed2 / mu;
    orbit.a = (e < 1.0 && orbit.inverseA > 6.691278e-12) ? 1.0 / orbit.inverseA : OpenOrbitA;
    if (e == 1.0) {
        const double cosNu = Dot(eVector, r) / (e * rLength);
        orbit.q = rLength * (1.0 + e * cosNu) / (1.0 + e);
    } else {
        orbit.q = (1.0 - e) / orbit.inverseA;
    }

    // Rounding can put the cosines a hair past +-1.
    auto clampedAcos = [](double c) { return std::acos(std::fmax(-1.0, std::fmin(1.0, c))); };
    double omega = 0.0;
    if (nodeLength == 0.0) {
        omega = clampedAcos(eVector.x / e);
    } else {
        omega = clampedAcos(Dot(node, eVector) / (nodeLength * e));
        if (eVector.z < 0.0) omega = 2.0 * M_PI - omega;
    }
    orbit.perihelionArgument = FoldTurn(omega);
    orbit.perihelionLongitude = FoldTurn(orbit.node + orbit.perihelionArgument);
}

}  // namespace

double GreenwichMeanSiderealTime(double jdUTC) {
    const double d = jdUTC - J2000;
    const double t = d / 36525.0;
    double gmst = 280.46061837 + 360.98564736629 * d + 0.000387933 * t * t -
                  t * t * t / 3.871e7;
    gmst = std::fmod(gmst, 360.0);
    return gmst < 0.0 ? gmst + 360.0 : gmst;
}

OrbitRecord ComputeOrbit(const TrajectorySolution& in) {
    OrbitRecord orbit;

    // 1. Obliquities and the nutation in longitude.
    double dPsi = 0.0;
    double dEps = 0.0;
    const double jdJ2000TT = 2451545.0007428704;
    Nutation(jdJ2000TT, dPsi, dEps);
    const double epsJ2000 = (MeanObliquity(jdJ2000TT) + dEps) * DegToRad;
    Nutation(in.jdTT, dPsi, dEps);
    const double epsDate = (MeanObliquity(in.jdTT) + dEps) * DegToRad;

    // 2. The trajectory point, Earth-fixed.
    double x = 0.0, y = 0.0, z = 0.0;
    LatLonHeight2ECEF(in.latitude / DegToRad, in.longitude / DegToRad, in.height, x, y, z);
    const double rPoint = std::sqrt(x * x + y * y + z * z);
    const double geocentricLatitude = std::atan(z / std::sqrt(x * x + y * y));

    // 3. The point in the equator of date, then J2000.
    const double theta = (GreenwichMeanSiderealTime(in.jdUTC) + dPsi * std::cos(epsDate)) * DegToRad;
    const Vec3 ofDate{x * std::cos(theta) - y * std::sin(theta),
                      x * std::sin(theta) + y * std::cos(theta), z};
    double raPoint = 0.0, decPoint = 0.0, unused = 0.0;
    Direction(ofDate, raPoint, decPoint, unused);
    PrecessRADec(raPoint, decPoint, in.jdUTC, J2000, raPoint, decPoint);
    const Vec3 pointEcliptic = ToEcliptic(rPoint * UnitToward(raPoint, decPoint), epsJ2000);

    // 4. Earth rotation: the ground's velocity points east of the local meridian.
    const double lstDeg = LocalSiderealTime(in.jdUTC, -in.longitude / DegToRad);
    const double lst = lstDeg * DegToRad;
    const double rotationSpeed =
        2.0 * M_PI * rPoint * std::cos(geocentricLatitude) / SiderealDaySeconds;
    double raRotation = 0.0, decRotation = 0.0;
    PrecessRADec(FoldTurn(lst + M_PI / 2.0), 0.0, in.jdUTC, J2000, raRotation, decRotation);
    const Vec3 inertial = -in.speed * UnitToward(in.ra, in.dec) +
                          rotationSpeed * UnitToward(raRotation, decRotation);
    double raCorrected = 0.0, decCorrected = 0.0, vInfinity = 0.0;
    Direction(inertial, raCorrected, decCorrected, vInfinity);
    raCorrected = FoldTurn(raCorrected + M_PI);
    decCorrected = -decCorrected;

    // 5. Earth's gravity.
    const double radicand = vInfinity * vInfinity - EarthTwoGM / rPoint;
    orbit.vGeo = radicand > 0.0 ? std::sqrt(radicand) : 0.0;

    // 6. Zenith attraction, about the zenith of date.
    double raDate = 0.0, decDate = 0.0;
    PrecessRADec(raCorrected, decCorrected, J2000, in.jdUTC, raDate, decDate);
    double azimuth = 0.0, elevation = 0.0;
    RADec2AzimElev(raDate, decDate, geocentricLatitude, lst, azimuth, elevation);
    const double zenithDistance = M_PI / 2.0 - elevation;
    const double attraction = 2.0 * std::atan(std::tan(zenithDistance / 2.0) *
                                              (vInfinity - orbit.vGeo) / (vInfinity + orbit.vGeo));
    AzimElev2RADec(azimuth, M_PI / 2.0 - (zenithDistance + attraction), geocentricLatitude, lst,
                   raDate, decDate);
    PrecessRADec(raDate, decDate, in.jdUTC, J2000, orbit.raGeo, orbit.decGeo);

    // 7. The Earth and the observer, heliocentric.
    const Vec3 earth = EarthPosition(in.jdTT);
    const Vec3 earthVelocity = EarthPosition(in.jdTT + 1.0 / SecondsPerDay) - earth;
    const Vec3 observer = earth + pointEcliptic;

    // 8. Geocentric velocity and ecliptic radiant.
    const Vec3 vGeocentric =
        ToEcliptic(-orbit.vGeo * UnitToward(orbit.raGeo, orbit.decGeo), epsJ2000);
    RadiantOfVelocity(vGeocentric, orbit.lambdaGeo, orbit.betaGeo);

    // 9. Heliocentric velocity and ecliptic radiant.
    const Vec3 vHeliocentric = vGeocentric + earthVelocity;
    orbit.vHelio = Length(vHeliocentric);
    RadiantOfVelocity(vHeliocentric, orbit.lambdaHelio, orbit.betaHelio);

    // 10. Solar longitude.
    orbit.solarLongitude = SolarLongitude(in.jdUTC) * DegToRad;

    // 11. Elements.
    Elements(observer, vHeliocentric, orbit);
    return orbit;
}

}  // namespace heliofit
