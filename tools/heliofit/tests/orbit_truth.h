#pragma once
// An independent meteoroid for the orbit tests: the test chooses a time, a point of the
// trajectory and the geocentric radiant and speed; the truth is the two-body heliocentric orbit
// of that state. The observed radiant and speed that a station would measure are made from it
// by bending the approach along the Earth's hyperbola (from its asymptote, through the
// conservation of angular momentum and of the eccentricity vector) and adding the ground's
// rotation. ERFA gives the Earth, the sidereal time and the precession.
#include <erfa.h>

#include <array>
#include <cmath>

namespace heliofit_test {

constexpr double DegToRad = M_PI / 180.0;
constexpr double RadToDeg = 180.0 / M_PI;

using V3 = std::array<double, 3>;

inline V3 Add(V3 a, V3 b) { return {a[0] + b[0], a[1] + b[1], a[2] + b[2]}; }
inline V3 Sub(V3 a, V3 b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
inline V3 Scale(double s, V3 a) { return {s * a[0], s * a[1], s * a[2]}; }
inline double Dot(V3 a, V3 b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
inline double Norm(V3 a) { return std::sqrt(Dot(a, a)); }
inline V3 Unit(V3 a) { return Scale(1.0 / Norm(a), a); }
inline V3 Cross(V3 a, V3 b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
inline V3 Toward(double ra, double dec) {
    return {std::cos(dec) * std::cos(ra), std::cos(dec) * std::sin(ra), std::sin(dec)};
}
inline V3 Ecliptic(V3 v) {
    const double eps = 23.43929111 * DegToRad;
    return {v[0], std::cos(eps) * v[1] + std::sin(eps) * v[2],
            -std::sin(eps) * v[1] + std::cos(eps) * v[2]};
}
inline double Wrap(double a) {
    a = std::fmod(a, 2.0 * M_PI);
    return a < 0 ? a + 2.0 * M_PI : a;
}

struct Meteoroid {
    // chosen
    int year, month, day, hour, minute;
    double second;
    double latitudeDeg, longitudeEastDeg, heightKm;
    double azimuthDeg, elevationDeg;  // of the geocentric radiant about the geocentric zenith
    double vGeo;                      // km/s
};

struct Truth {
    // what the station measures
    double observedRaDeg, observedDecDeg, observedSpeed;
    // the orbit
    double raGeoDeg, decGeoDeg, vGeo, vHelio;
    double lambdaGeoDeg, betaGeoDeg, lambdaHelioDeg, betaHelioDeg;
    double inverseAPerAU, e, qAU, iDeg, omegaDeg, nodeDeg, piDeg;
};

inline Truth MakeTruth(const Meteoroid& m) {
    constexpr double Mu = 797200.8836 / 2.0;  // km^3/s^2
    constexpr double SunMu = 132712440018.0;
    constexpr double Au = 149597870.7;

    double djm0 = 0, djm = 0, dat = 0;
    eraCal2jd(m.year, m.month, m.day, &djm0, &djm);
    const double fraction = (m.hour + m.minute / 60.0 + m.second / 3600.0) / 24.0;
    eraDat(m.year, m.month, m.day, fraction, &dat);
    const double jdUTC = djm0 + djm + fraction;
    const double jdTT = jdUTC + (dat + 32.184) / 86400.0;

    // The point: Earth-fixed, of date, then the mean equator of J2000.
    double xyz[3];
    eraGd2gc(1, m.longitudeEastDeg * DegToRad, m.latitudeDeg * DegToRad, m.heightKm * 1000.0,
             xyz);
    const double theta = eraGst94(djm0, djm + fraction);
    const V3 fixed = {xyz[0] / 1000.0, xyz[1] / 1000.0, xyz[2] / 1000.0};
    const V3 ofDate = {fixed[0] * std::cos(theta) - fixed[1] * std::sin(theta),
                       fixed[0] * std::sin(theta) + fixed[1] * std::cos(theta), fixed[2]};
    double precession[3][3];
    eraPmat76(djm0, djm + fraction, precession);
    auto toJ2000 = [&](V3 v) {
        double in[3] = {v[0], v[1], v[2]};
        double out[3];
        eraTrxp(precession, in, out);
        return V3{out[0], out[1], out[2]};
    };
    const V3 r = toJ2000(ofDate);
    const double omegaEarth = 2.0 * M_PI / 86164.091;
    const V3 rotation = toJ2000({-omegaEarth * ofDate[1], omegaEarth * ofDate[0], 0.0});

    // The geocentric radiant from its azimuth and elevation about the point's radial zenith.
    const V3 zenith = Unit(r);
    const V3 east = Unit(Cross({0, 0, 1}, zenith));
    const V3 north = Cross(zenith, east);
    const double az = m.azimuthDeg * DegToRad;
    const double el = m.elevationDeg * DegToRad;
    const V3 radiant = Add(Scale(std::cos(el), Add(Scale(std::sin(az), east),
                                                   Scale(std::cos(az), north))),
                           Scale(std::sin(el), zenith));
    const V3 u = Scale(-1.0, radiant);  // direction of the asymptotic velocity

    // The velocity at the point on the hyperbola with that asymptote.
    const double s = Norm(Cross(r, u));
    const double h = (m.vGeo * s +
                      std::sqrt(m.vGeo * m.vGeo * s * s + 4.0 * Mu * (Norm(r) + Dot(r, u)))) /
                     2.0;
    const V3 normal = Unit(Cross(r, u));
    const V3 atPoint = Add(Scale(Mu / h, Cross(normal, Add(zenith, u))), Scale(m.vGeo, u));
    const V3 ground = Sub(atPoint, rotation);

    Truth t{};
    double ra = 0, dec = 0;
    V3 from = Scale(-1.0, ground);
    eraC2s(from.data(), &ra, &dec);
    t.observedRaDeg = Wrap(ra) * RadToDeg;
    t.observedDecDeg = dec * RadToDeg;
    t.observedSpeed = Norm(ground);
    V3 toward = radiant;
    eraC2s(toward.data(), &ra, &dec);
    t.raGeoDeg = Wrap(ra) * RadToDeg;
    t.decGeoDeg = dec * RadToDeg;
    t.vGeo = m.vGeo;

    // Heliocentric state of the meteoroid at the point, in the ecliptic of J2000.
    double pvh[2][3], pvb[2][3];
    eraEpv00(2400000.5, jdTT - 2400000.5, pvh, pvb);
    const V3 earth = Scale(Au, Ecliptic({pvh[0][0], pvh[0][1], pvh[0][2]}));
    const V3 earthVelocity = Scale(Au / 86400.0, Ecliptic({pvh[1][0], pvh[1][1], pvh[1][2]}));
    const V3 position = Add(earth, Ecliptic(r));
    const V3 vGeocentric = Scale(m.vGeo, Ecliptic(u));
    const V3 v = Add(earthVelocity, vGeocentric);
    t.vHelio = Norm(v);

    const V3 fromGeo = Scale(-1.0, vGeocentric);
    t.lambdaGeoDeg = Wrap(std::atan2(fromGeo[1], fromGeo[0])) * RadToDeg;
    t.betaGeoDeg = std::asin(fromGeo[2] / Norm(fromGeo)) * RadToDeg;
    const V3 fromHelio = Scale(-1.0, v);
    t.lambdaHelioDeg = Wrap(std::atan2(fromHelio[1], fromHelio[0])) * RadToDeg;
    t.betaHelioDeg = std::asin(fromHelio[2] / Norm(fromHelio)) * RadToDeg;

    // Two-body elements.
    const V3 momentum = Cross(position, v);
    const V3 node = Cross({0, 0, 1}, momentum);
    const V3 eVector = Sub(Scale(1.0 / SunMu, Cross(v, momentum)), Unit(position));
    t.e = Norm(eVector);
    t.inverseAPerAU = (2.0 / Norm(position) - Dot(v, v) / SunMu) * Au;
    t.qAU = Dot(momentum, momentum) / (SunMu * (1.0 + t.e)) / Au;
    t.iDeg = std::acos(momentum[2] / Norm(momentum)) * RadToDeg;
    const double nodeAngle = Wrap(std::atan2(node[1], node[0]));
    t.nodeDeg = nodeAngle * RadToDeg;
    double omega = std::acos(Dot(Unit(node), Unit(eVector)));
    if (eVector[2] < 0) omega = 2.0 * M_PI - omega;
    t.omegaDeg = omega * RadToDeg;
    t.piDeg = Wrap(nodeAngle + omega) * RadToDeg;
    return t;
}

}  // namespace heliofit_test
