#pragma once
// Time and coordinates shared by every program of the station: Julian dates with milliseconds,
// the solar longitude, the sun's crossings of an elevation, sidereal time, geodetic to
// Earth-centred coordinates, the gnomonic (standard) projection and equatorial <-> horizon
// coordinates.
//
// Conventions: all times are UT; Julian dates are plain (not modified) days. Angles are radians
// unless a routine says degrees. Longitudes are positive WEST, except `LatLonHeight2ECEF`, which
// takes an east-positive longitude. Several routines use shortened constants (pi as 3.141592654
// and 3.14159265359, 2 pi as 6.283185308 and 6.28318530718, the degree factor
// 0.017453292522222223) exactly as the station's stored values were computed with them.
//
// Non-finite input is refused: the routines return NaN results (and a negative status where they
// return one) instead of looping for ever in an angle reduction.
#include <cstdint>

namespace common::astro {

// Julian date of a UT calendar date and time (proleptic Gregorian calendar).
// Accuracy: exact arithmetic up to double rounding (about 40 microseconds near JD 2.45e6).
double JulianDateTime(int32_t year, int32_t month, int32_t day, int32_t hour, int32_t minute,
                      int32_t second, int32_t millisecond);

// UT calendar date and time of a Julian date, to the millisecond (a tenth of a millisecond is
// added before truncating, so whole milliseconds survive the round trip). A time within that
// tenth of a millisecond of midnight carries into the next day.
// Returns 0, or -1 for a non-finite Julian date, one before JD -0.5 (negative Julian dates have
// no calendar date here) or one past 1e9 (all fields then 0).
int32_t CalendarDateTime(double jd, int32_t& year, int32_t& month, int32_t& day, int32_t& hour,
                         int32_t& minute, int32_t& second, int32_t& millisecond);

// Solar longitude in degrees [0, 360), equinox J2000, from the low-accuracy series (about
// 0.01 degree). NaN for a non-finite Julian date.
double SolarLongitude(double jd);

// What `SunAltitudeCrossings` found.
enum SunCrossingStatus : int32_t {
    SUN_CROSSINGS_FOUND = 0,      // the sun crosses the elevation on that date
    SUN_NEVER_REACHES = 1,        // the sun stays below the elevation all day: no crossing
    SUN_NEVER_DROPS_BELOW = 2,    // the sun stays above the elevation all day: no crossing
    SUN_CROSSINGS_BAD_INPUT = -1  // a non-finite latitude, longitude or elevation
};

// Julian dates at which the sun crosses an elevation on a UT date, in one pass with the sun's
// position fixed at 0h UT (accuracy a few minutes of time at mid latitudes, worse near the polar
// circles). Elevation in degrees, latitude in radians, longitude in radians positive west.
// Both results lie in [JD0, JD0 + 1], JD0 being 0h UT of the date.
// When the sun does not reach the elevation (or never drops below it) there is no crossing: the
// status says so, and both results are the time of the sun's nearest approach to the elevation
// (upper transit for SUN_NEVER_REACHES, lower transit for SUN_NEVER_DROPS_BELOW).
SunCrossingStatus SunAltitudeCrossings(int32_t year, int32_t month, int32_t day,
                                       double sunElevationDeg, double latitude, double longitudeWest,
                                       double& jdSetting, double& jdRising);

// Local mean sidereal time in degrees [0, 360) at a longitude in degrees positive WEST.
// NaN for non-finite input.
double LocalSiderealTime(double jd, double longitudeWestDeg);

// WGS84 geodetic latitude, longitude (degrees, EAST positive) and height (km) to Earth-centred,
// Earth-fixed x, y, z (km). Callers holding west-positive longitudes negate them first.
void LatLonHeight2ECEF(double latitudeDeg, double longitudeEastDeg, double heightKm, double& x,
                       double& y, double& z);

// Gnomonic projection of RA, Dec about the field centre RA0, Dec0 (radians): standard
// coordinates X (growing toward DECREASING RA) and Y (toward north). A direction 90 degrees from
// the centre gives X = Y = 1e30 (undefined).
void RADec2Standard(double ra, double dec, double ra0, double dec0, double& x, double& y);

// Inverse of `RADec2Standard`: RA in [0, 2 pi] (2 pi taken as 6.283185308) and Dec (radians).
// Returns 0, or -1 for non-finite input (results NaN).
int32_t Standard2RADec(double x, double y, double ra0, double dec0, double& ra, double& dec);

// Equatorial RA, Dec to horizon coordinates at a latitude and local sidereal time (radians):
// azimuth from north through east (0 .. 2 pi, pi taken as 3.141592654), elevation.
// Returns 0, or -1 for non-finite input (results NaN).
int32_t RADec2AzimElev(double ra, double dec, double latitude, double lst, double& azimuth,
                       double& elevation);

// Horizon coordinates (azimuth from north through east, elevation) to RA in [0, 2 pi] (2 pi
// taken as 6.283185308) and Dec, at a latitude and local sidereal time (radians).
// Returns 0, or -1 for non-finite input (results NaN).
int32_t AzimElev2RADec(double azimuth, double elevation, double latitude, double lst, double& ra,
                       double& dec);

}  // namespace common::astro
