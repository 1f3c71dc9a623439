#pragma once
// The meteor shower calendar and radiant geometry: which showers are active at a time (read from
// the calendar file "IMOcalendar.txt" in the working folder, with each radiant moved by its daily
// drift), whether and where a radiant stands above a site's horizon, whether a track could come
// from a radiant, and the apparent radiant at a site (zenith attraction).
//
// Degrees are turned into radians inside these routines with pi / 180, pi = 4 atan(1)
// (0.017453292519943295), and back with its inverse.
#include <cstdint>
#include <string>

namespace common::showers {

// One shower of the calendar. Field order and widths are those the programs have always used.
struct IMOshowerRecord {
    char code[4];               // three-letter code and a terminator
    int32_t count;              // set to 0 by the reader; the callers count associated tracks here
    int32_t firstMonth, firstDay;  // first active day
    int32_t lastMonth, lastDay;    // last active day
    double peakSolarLongitude;  // degrees, J2000
    double raAtPeak, decAtPeak;  // radiant at the peak, degrees
    double raDrift, decDrift;   // degrees per day
    double daysFromPeak;        // computed: days from the peak (-182.625 .. 182.625)
    double currentRA, currentDec;  // computed: the radiant at the reader's time, radians
    // The six further calendar values: [0] the largest track-to-radiant distance (degrees),
    // [1] the geocentric velocity (km/s), [4] and [5] meteor heights (km); [2] and [3] are kept
    // as read.
    double further[6];
};

// At most this many active showers are counted; the array passed to the reader has one more slot,
// which receives every further active shower without being counted.
constexpr int32_t IMO_MAX_ACTIVE_SHOWERS = 11;
constexpr int32_t IMO_SHOWER_SLOTS = IMO_MAX_ACTIVE_SHOWERS + 1;
// Only this many shower lines of the calendar are read.
constexpr int32_t IMO_MAX_CALENDAR_LINES = 2000;

// The showers active at a Julian date (UT), from "IMOcalendar.txt" in the working folder, in
// calendar order, with their current radiants. `showers` must have IMO_SHOWER_SLOTS slots.
// Returns the number stored (0 .. 11). A missing calendar ends the program (exit code 1 after
// 10 seconds). A line that does not give every field is skipped with a warning; more than 11
// active showers keep the 11 and warn.
int32_t ReadIMOcalendar(double jd, IMOshowerRecord* showers);

// Where a radiant (RA, Dec in radians) stands at a Julian date for a site at a latitude (degrees)
// and longitude (degrees, positive WEST): elevation (radians) and azimuth (radians, from north
// through WEST, 0 .. 2 pi). Returns 1 when the radiant is above the horizon, else 0.
int32_t RadiantAltAzim(double jd, double latitudeDeg, double longitudeWestDeg, double ra,
                       double dec, double& elevation, double& azimuth);

// The angular distance (radians) of a radiant from the great circle of a track, or -1 when the
// track does not fit the radiant: it moves toward the radiant, its speed at the meteor height
// differs from the shower velocity by 30 % or more, or the distance is not below the largest
// distance. Begin and end: Julian date, RA, Dec and elevation (radians). Velocity in km/s,
// meteor height in km.
double TrackRadiantDistances(double jdBegin, double raBegin, double decBegin, double elevationBegin,
                             double jdEnd, double raEnd, double decEnd, double elevationEnd,
                             double showerVelocity, double radiantRA, double radiantDec,
                             double largestDistance, double meteorHeightKm);

// The apparent radiant at a site: the geocentric radiant (RA, Dec in radians) of meteors with
// geocentric velocity vg (km/s), moved toward the zenith by the Earth's gravity, at a Julian date
// for a site at a latitude (radians) and longitude (radians, positive EAST). Gives the apparent
// RA, Dec (radians) and the velocity at infinity (km/s).
void ZenithAttraction(double ra, double dec, double vg, double jd, double latitude,
                      double longitudeEast, double& apparentRA, double& apparentDec,
                      double& velocityInfinity);

// The calendar reader on a named file (tests and tools that keep the calendar elsewhere).
// Returns the number of active showers stored, or -1 when the file cannot be opened.
int32_t ReadShowerCalendar(const std::string& path, double jd, IMOshowerRecord* showers);

}  // namespace common::showers
