/*
 * Computes sunrise and sunset as Unix seconds with the usual low-precision solar formulas in
 * Julian centuries: the sun's mean longitude, anomaly and orbit eccentricity give its declination
 * and the equation of time. SunEventUTC turns these into minutes after 0h UTC of a Julian day for
 * a site's zenith, longitude and latitude, and ComputeSunTimes picks which day's events belong to
 * tonight.
 */
#include "scheduler/sun_times.h"

#include <cmath>
#include <cstdint>

#include "base/local_time.h"
#include "scheduler/date_time.h"

namespace scheduler {
namespace {

constexpr long double kPi = 3.1415926535897932385L;

long double Rad(long double degrees) { return degrees * kPi / 180.0L; }
long double Deg(long double radians) { return radians * 180.0L / kPi; }

// Centuries of 36525 days since Julian day 2451545.0 (J2000.0 noon), negative before it.
long double JulianCentury(long double julianDay) { return (julianDay - 2451545.0L) / 36525.0L; }

long double GeomMeanLongSun(long double t) {
    long double l0 = 280.46646L + t * (36000.76983L + 0.0003032L * t);
    while (l0 > 360.0L) l0 -= 360.0L;
    while (l0 < 0.0L) l0 += 360.0L;
    return l0;
}

long double GeomMeanAnomalySun(long double t) {
    return 357.52911L + t * (35999.05029L - 0.0001537L * t);
}

long double EccentricityEarthOrbit(long double t) {
    return 0.016708634L - t * (0.000042037L + 0.0000001267L * t);
}

long double SunEqOfCenter(long double t) {
    long double m = Rad(GeomMeanAnomalySun(t));
    return std::sin(m) * (1.914602L - t * (0.004817L + 0.000014L * t)) +
           std::sin(2.0L * m) * (0.019993L - 0.000101L * t) + std::sin(3.0L * m) * 0.000289L;
}

// The apparent longitude is the true longitude less the aberration and nutation terms; omega is
// the moon's ascending node in degrees.
long double SunApparentLong(long double t) {
    long double trueLong = GeomMeanLongSun(t) + SunEqOfCenter(t);
    long double omega = 125.04L - 1934.136L * t;
    return trueLong - 0.00569L - 0.00478L * std::sin(Rad(omega));
}

long double MeanObliquityOfEcliptic(long double t) {
    long double seconds = 21.448L - t * (46.815L + t * (0.00059L - t * 0.001813L));
    return 23.0L + (26.0L + seconds / 60.0L) / 60.0L;
}

long double ObliquityCorrection(long double t) {
    long double omega = 125.04L - 1934.136L * t;
    return MeanObliquityOfEcliptic(t) + 0.00256L * std::cos(Rad(omega));
}

constexpr long double kUnixEpochJulianDay = 2440587.5L;

}  // namespace

// Example: 2000-01-01 becomes year 1999, month 13; a = 19 and b = -13; 2452653 + 428 + 1 - 13 -
// 1524.5 = 2451544.5, the Julian day at 0h UTC.
long double JulianDayOfDate(int year, int month, int day) {
    if (month <= 2) {
        year -= 1;
        month += 12;
    }
    int a = year / 100;
    int b = 2 - a + a / 4;
    return std::floor(365.25L * (year + 4716)) + std::floor(30.6001L * (month + 1)) + day + b -
           1524.5L;
}

long double SunDeclination(long double t) {
    long double e = ObliquityCorrection(t);
    long double lambda = SunApparentLong(t);
    return Deg(std::asin(std::sin(Rad(e)) * std::sin(Rad(lambda))));
}

long double EquationOfTime(long double t) {
    long double epsilon = ObliquityCorrection(t);
    long double l0 = GeomMeanLongSun(t);
    long double e = EccentricityEarthOrbit(t);
    long double m = GeomMeanAnomalySun(t);
    long double y = std::tan(Rad(epsilon) / 2.0L);
    y *= y;
    long double sin2l0 = std::sin(2.0L * Rad(l0));
    long double sinm = std::sin(Rad(m));
    long double cos2l0 = std::cos(2.0L * Rad(l0));
    long double sin4l0 = std::sin(4.0L * Rad(l0));
    long double sin2m = std::sin(2.0L * Rad(m));
    long double eTime = y * sin2l0 - 2.0L * e * sinm + 4.0L * e * y * sinm * cos2l0 -
                        0.5L * y * y * sin4l0 - 1.25L * e * e * sin2m;
    // eTime is in radians, so Deg and then four minutes per degree give minutes of time.
    return Deg(eTime) * 4.0L;
}

std::optional<long double> SunHourAngle(SunEventKind event, long double zenith,
                                        long double declination, long double latitude) {
    long double lat = Rad(latitude);
    long double dec = Rad(declination);
    long double x =
        std::cos(Rad(zenith)) / (std::cos(lat) * std::cos(dec)) - std::tan(lat) * std::tan(dec);
    // acos of |x| > 1 is NaN here, not an error: the sun never reaches that zenith today.
    if (!(std::fabs(x) <= 1.0L)) return std::nullopt;
    // The result is positive for sunrise and negated for sunset, so 4 × (longitude − h) in
    // SunEventUTC lands before or after noon.
    long double h = Deg(std::acos(x));
    return event == kSunset ? -h : h;
}

long double SolarNoonUTC(long double longitude, long double julianDay) {
    long double tNoon = JulianCentury(julianDay + 0.5L + longitude / 360.0L);
    // At four minutes per degree, a longitude of 15 gives about 780 minutes (13:00 UTC), so
    // positive longitudes lie west here; the 0.5 in tNoon is Greenwich noon.
    return 720.0L + 4.0L * longitude - EquationOfTime(tNoon);
}

std::optional<long double> SunEventUTC(SunEventKind event, long double zenith,
                                       long double longitude, long double latitude,
                                       long double julianDay) {
    long double noon = SolarNoonUTC(longitude, julianDay);
    // First pass: the declination at the estimated noon gives a rough event time, m1.
    long double t1 = JulianCentury(julianDay + noon / 1440.0L);
    std::optional<long double> h1 = SunHourAngle(event, zenith, SunDeclination(t1), latitude);
    if (!h1) return std::nullopt;
    long double m1 = 720.0L + 4.0L * (longitude - *h1) - EquationOfTime(t1);
    // Second pass: the declination and the equation of time are recomputed at m1 to refine the
    // result, and the minutes may fall below 0 or past 1440.
    long double t2 = JulianCentury(julianDay + m1 / 1440.0L);
    std::optional<long double> h2 = SunHourAngle(event, zenith, SunDeclination(t2), latitude);
    if (!h2) return std::nullopt;
    return 720.0L + 4.0L * (longitude - *h2) - EquationOfTime(t2);
}

long double UnixSecondsOfUtcMinutes(long double julianDay, long double minutes) {
    return (julianDay - kUnixEpochJulianDay) * 86400.0L + minutes * 60.0L;
}

long double LocalTimeBiasAt(long double unixSeconds) {
    auto whole = static_cast<int64_t>(std::floor(unixSeconds));
    return -static_cast<long double>(os::UtcOffsetSecondsAt(whole)) / 60.0L;
}

long double UTCMinutesToLocal(long double julianDay, long double minutes) {
    long double instant = UnixSecondsOfUtcMinutes(julianDay, minutes);
    return LocalDateTimeFromUnix(instant);
}

SunTimes ComputeSunTimes(const SunSite& site, long double workingUnixSeconds) {
    // The working instant's local date picks the Julian day, and its jd is that date's 0h UTC.
    os::LocalTime date = LocalFromUnix(workingUnixSeconds);
    long double jd = JulianDayOfDate(date.year, date.month, date.day);
    auto event = [&](SunEventKind kind, long double julianDay) -> std::optional<long double> {
        std::optional<long double> minutes =
            SunEventUTC(kind, site.zenith, site.longitude, site.latitude, julianDay);
        if (!minutes) return std::nullopt;
        // Minutes are counted from julianDay's 0h UTC, so the day passed here must be the same one
        // that was given to SunEventUTC.
        return UnixSecondsOfUtcMinutes(julianDay, *minutes);
    };
    SunTimes times;
    // Tomorrow's sunrise, unless today's is still to come (more than a day ahead otherwise).
    std::optional<long double> sunrise = event(kSunrise, jd + 1.0L);
    // Example: at 03:00 local, tomorrow's 05:00 sunrise is 26 hours ahead, so today's sunrise, two
    // hours ahead, is taken instead.
    if (sunrise && *sunrise - workingUnixSeconds > 86400.0L) sunrise = event(kSunrise, jd);
    // Zero stands for a day without the event.
    times.sunrise = sunrise.value_or(0.0L);
    // Today's sunset, unless it comes after that sunrise: then yesterday's.
    std::optional<long double> sunset = event(kSunset, jd);
    // In that example, today's 20:00 sunset falls after the chosen sunrise, so yesterday's sunset
    // is used.
    if (sunset && *sunset > times.sunrise) sunset = event(kSunset, jd - 1.0L);
    times.sunset = sunset.value_or(0.0L);
    return times;
}

}  // namespace scheduler
