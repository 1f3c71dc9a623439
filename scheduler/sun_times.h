#pragma once
// Tonight's sunset and the next sunrise at the station's site, for a chosen sun elevation.
//
// The solar position comes from the NOAA formulas (after Meeus, Astronomical Algorithms): the
// Julian day of the date, the Julian century, the sun's mean longitude and anomaly, the
// equation of centre, apparent longitude, obliquity, declination and the equation of time.
// The hour angle at which the sun's centre reaches the zenith distance 90 - SunAngle is then
// refined in two passes. Everything is computed in extended (long double) precision with the
// constants as the station's scheduler has always used them, so the times repeat to the
// second. Accuracy against a full ephemeris: about a minute at mid latitudes; less where the
// sun only grazes the altitude asked for.
//
// Angles are degrees outside the trigonometric calls; latitude north positive, longitude WEST
// positive (as Cal/CameraSites.txt holds it). Instants are seconds since 1970-01-01 00:00:00
// UT; local times come from the tz database at the instant (base/local_time.h), so a
// night that spans a daylight-saving change still gets its true length.
#include <optional>

namespace scheduler {

enum SunEventKind { kSunrise = 0, kSunset = 1 };

// The site and the altitude of the sun's centre at which the night begins and ends.
struct SunSite {
    long double latitude = 0;   // degrees, north positive
    long double longitude = 0;  // degrees, WEST positive
    long double zenith = 0;     // degrees: 90 - SunAngle
};

// The computed events, as UT instants (seconds since 1970); 0 when the event does not occur.
struct SunTimes {
    long double sunrise = 0;
    long double sunset = 0;
};

// The Julian day at 0h UT of a calendar date (Gregorian).
long double JulianDayOfDate(int year, int month, int day);

// The equation of time in minutes at t Julian centuries from J2000.0.
long double EquationOfTime(long double t);

// The sun's declination in degrees at t Julian centuries from J2000.0.
long double SunDeclination(long double t);

// The hour angle in degrees at which the sun's centre reaches the zenith distance, negated for
// sunset; nothing when the sun does not reach it that day (polar day or night at that zenith).
std::optional<long double> SunHourAngle(SunEventKind event, long double zenith,
                                        long double declination, long double latitude);

// Minutes after 0h UT of solar noon on the day whose Julian day at 0h is given.
long double SolarNoonUTC(long double longitude, long double julianDay);

// Minutes after 0h UT of the event on the day whose Julian day at 0h is given; nothing when the
// sun does not reach the zenith distance on that day.
std::optional<long double> SunEventUTC(SunEventKind event, long double zenith,
                                       long double longitude, long double latitude,
                                       long double julianDay);

// The UT instant of the given minutes after 0h UT on the day of julianDay.
long double UnixSecondsOfUtcMinutes(long double julianDay, long double minutes);

// The local date-time (days since 1899-12-30 00:00 local, the scheduler's date-time numbers) of
// the given minutes after 0h UT on the day of julianDay.
long double UTCMinutesToLocal(long double julianDay, long double minutes);

// The bias in minutes (UT = local + bias) in force at the UT instant.
long double LocalTimeBiasAt(long double unixSeconds);

// For a working moment (a UT instant) taken during the day: this evening's sunset and the next
// morning's sunrise; taken after midnight but before sunrise: the previous evening's sunset
// and this morning's sunrise. The local calendar date of the working moment picks the days.
SunTimes ComputeSunTimes(const SunSite& site, long double workingUnixSeconds);

}  // namespace scheduler
