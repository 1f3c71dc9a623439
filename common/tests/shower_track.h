#pragma once
// Tracks made to measure for shower tests: a meteor of a shower seen from a site, moving along a
// great circle that passes a chosen angle from the shower's apparent radiant (zenith attraction
// applied as the association does), at a chosen multiple of the apparent velocity.
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "common/detections/ftp_detectinfo.h"
#include "common/showers/showers.h"
#include "common/astro/time_coords.h"

namespace showertest {

constexpr double kPi = 3.14159265358979323846;
constexpr double kDegFactor = 57.296;  // the factor the association turns degrees with

// A unit vector (x, y, z) given about the pole, turned so that the pole goes to (ra0, dec0).
inline void TurnedToPole(double x, double y, double z, double ra0, double dec0, double& ra,
                         double& dec) {
    const double t = kPi / 2.0 - dec0;
    const double x1 = x * std::cos(t) + z * std::sin(t), z1 = -x * std::sin(t) + z * std::cos(t);
    const double x2 = x1 * std::cos(ra0) - y * std::sin(ra0);
    const double y2 = x1 * std::sin(ra0) + y * std::cos(ra0);
    ra = std::atan2(y2, x2);
    if (ra < 0) ra += 2.0 * kPi;
    dec = std::asin(std::fmax(-1.0, std::fmin(1.0, z1)));
}

struct TrackPlan {
    double jd = 0;                     // FF file start (the association's T)
    double latitudeDeg = 0, longitudeWestDeg = 0;
    double radiantRA = 0, radiantDec = 0;  // geocentric, radians
    double velocity = 35.0;            // geocentric, km/s
    double heightKm = 90.0;            // the shower's mean meteor height
    double miss = 1.0 / 57.296;        // great circle to apparent radiant (radians)
    double startArc = 0.15;            // arc of the second segment from the closest point (rad)
    double speedFactor = 1.0;          // times the apparent velocity
    bool approaching = false;          // run the track toward the radiant
    int32_t segments = 12;
    double firstFrame = 20.0;
    double frameRate = 25.0;
    double degFactor = kDegFactor;     // degrees stored = radians x this
};

// The angular speed (km/s at the meteor height) the association measures between two points.
inline double MeasuredSpeed(double a, double b, double elevationBegin, double elevationEnd,
                            double seconds, double heightKm) {
    const double s = 6378.0 * std::sin((elevationBegin + elevationEnd) / 2.0);
    const double range = std::sqrt(s * s + 12756.0 * heightKm + heightKm * heightKm) - s;
    return range * std::fabs(a - b) / seconds / std::sin((a + b) / 2.0);
}

// The track: segments at frames firstFrame, firstFrame + 1, ...; RA, Dec, azimuth and elevation
// in degrees; columns and rows on a straight line across a 640 x 480 image.
inline common::detections::FTPMeteorRecord MakeShowerTrack(const TrackPlan& p) {
    common::detections::FTPMeteorRecord r;
    r.segments = p.segments;
    r.frameRate = p.frameRate;
    auto timeOf = [&](int32_t k) { return p.jd + (p.firstFrame + k) / p.frameRate / 86400.0; };
    double appRA = 0, appDec = 0, vInf = 0;
    common::showers::ZenithAttraction(p.radiantRA, p.radiantDec, p.velocity, timeOf(1), p.latitudeDeg / kDegFactor,
                                      p.longitudeWestDeg / -kDegFactor, appRA, appDec, vInf);
    const double lat = p.latitudeDeg / kDegFactor;
    const int32_t n = p.segments;
    const int32_t last = n >= 3 ? n - 2 : 0;
    auto place = [&](double omega) {
        for (int32_t k = 0; k < n; ++k) {
            const int32_t step = p.approaching ? (n - 2 - k) : (k - 1);
            const double t = p.startArc + omega * step;
            double ra, dec;
            TurnedToPole(std::cos(t) * std::sin(p.miss), std::sin(t),
                         std::cos(t) * std::cos(p.miss), appRA, appDec, ra, dec);
            const double lst = common::astro::LocalSiderealTime(timeOf(k), p.longitudeWestDeg) * kPi / 180.0;
            double az = 0, el = 0;
            common::astro::RADec2AzimElev(ra, dec, lat, lst, az, el);
            r.frame[k] = p.firstFrame + k;
            r.ra[k] = ra * p.degFactor;
            r.dec[k] = dec * p.degFactor;
            r.azimuth[k] = az * p.degFactor;
            r.elevation[k] = el * p.degFactor;
            r.column[k] = 100.0 + 10.0 * k;
            r.row[k] = 100.0 + 5.0 * k;
            r.intensity[k] = 500 + 10 * k;
        }
    };
    // Angular step per frame tuned until the measured speed is the wanted one.
    double omega = 0.002;
    for (int iteration = 0; iteration < 30 && n >= 4; ++iteration) {
        place(omega);
        const double a = std::acos(std::cos(p.startArc + omega * (p.approaching ? n - 3 : 0)) *
                                   std::cos(p.miss));
        const double b = std::acos(std::cos(p.startArc + omega * (p.approaching ? 0 : n - 3)) *
                                   std::cos(p.miss));
        const double speed =
            MeasuredSpeed(a, b, r.elevation[1] / p.degFactor, r.elevation[last] / p.degFactor,
                          (n - 3) / p.frameRate, p.heightKm);
        omega *= p.speedFactor * vInf / speed;
    }
    place(omega);
    return r;
}

// A calendar record for a shower with the given radiant (radians), velocity and height.
inline common::showers::IMOshowerRecord MakeShower(const char* code, double ra, double dec, double velocity,
                                                   double largestDistanceDeg = 3.0, double heightKm = 90.0) {
    common::showers::IMOshowerRecord s{};
    std::snprintf(s.code, sizeof s.code, "%s", code);
    s.currentRA = ra;
    s.currentDec = dec;
    s.further[0] = largestDistanceDeg;
    s.further[1] = velocity;
    s.further[4] = heightKm + 10.0;
    s.further[5] = heightKm - 10.0;
    return s;
}

}  // namespace showertest
