// The shower calendar reader.
//
// "IMOcalendar.txt": three header lines, then one shower per line:
//   CCC MM/DD MM/DD peakSL RA Dec dRA dDec f1 f2 f3 f4 f5 f6
// the three-letter code, the first and last active days, the peak solar longitude (degrees,
// J2000), the radiant at the peak (degrees), its daily drift (degrees per day) and six further
// values (f2 the geocentric velocity in km/s). Files made on Windows (CR LF) read the same.
//
// A shower is active when the time lies strictly inside its window, which runs from 00:00:00.000
// of the first day to 23:59:59.999 of the last. A window across the new year (last month before
// the first) begins in the previous year up to June, and ends in the next year from July on.
// The current radiant is the peak radiant moved by the drift for the days from the peak, counted
// from the solar longitude (365.25 days per 360 degrees, folded once into half a year either way).
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>

#include "common/showers/showers.h"
#include "common/astro/time_coords.h"
#include "base/fatal.h"
#include "base/console.h"
#include "common/text/format.h"

using common::astro::CalendarDateTime;
using common::astro::JulianDateTime;
using common::astro::SolarLongitude;

namespace common::showers {

namespace {

constexpr const char* kCalendarName = "IMOcalendar.txt";

bool IsBlank(const std::string& line) {
    return line.find_first_not_of(" \t\r") == std::string::npos;
}

// One shower line into a record; false when the line does not give every field.
bool ParseShowerLine(std::string line, IMOshowerRecord& r) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    r = IMOshowerRecord{};
    const int fields = std::sscanf(
        line.c_str(), "%3c %d/%d %d/%d %lf %lf %lf %lf %lf %lf %lf %lf %lf %lf %lf", r.code,
        &r.firstMonth, &r.firstDay, &r.lastMonth, &r.lastDay, &r.peakSolarLongitude, &r.raAtPeak,
        &r.decAtPeak, &r.raDrift, &r.decDrift, &r.further[0], &r.further[1], &r.further[2],
        &r.further[3], &r.further[4], &r.further[5]);
    r.code[3] = '\0';
    r.count = 0;
    return fields == 16;
}

}  // namespace

int32_t ReadShowerCalendar(const std::string& path, double jd, IMOshowerRecord* showers) {
    std::ifstream file(path, std::ios::binary);
    if (!file) return -1;

    std::string line;
    for (int i = 0; i < 3 && std::getline(file, line); ++i) {
    }

    int32_t year, month, day, hour, minute, second, millisecond;
    CalendarDateTime(jd, year, month, day, hour, minute, second, millisecond);
    const double solarLongitude = SolarLongitude(jd + 0.0003725);
    const double pi = 4.0 * std::atan(1.0);

    int32_t stored = 0;
    bool overflowWarned = false;
    int linesRead = 0;
    int lineNumber = 3;
    while (linesRead < IMO_MAX_CALENDAR_LINES && std::getline(file, line)) {
        ++lineNumber;
        if (IsBlank(line)) continue;  // the original scan skipped blank lines unseen
        ++linesRead;
        IMOshowerRecord r;
        if (!ParseShowerLine(line, r)) {
            os::ConsoleWrite(common::text::Format(" Warning: %s line %d does not give every shower field; skipped\n",
                                                  path.c_str(), lineNumber));
            continue;
        }

        int32_t beginYear = year, endYear = year;
        if (r.lastMonth < r.firstMonth) {  // the window spans the new year
            if (month <= 6) beginYear = year - 1;
            if (month >= 7) endYear = year + 1;
        }
        const double begin = JulianDateTime(beginYear, r.firstMonth, r.firstDay, 0, 0, 0, 0);
        const double end = JulianDateTime(endYear, r.lastMonth, r.lastDay, 0, 0, 0, 0) +
                           23.0 / 24.0 + 59.0 / 1440.0 + 59.0 / 86400.0 + 999.0 / 86400000.0;

        double days = (solarLongitude - r.peakSolarLongitude) * 365.25 / 360.0;
        if (days > 182.625) days -= 365.25;
        if (days < -182.625) days += 365.25;
        r.daysFromPeak = days;

        r.currentRA = (days * r.raDrift + r.raAtPeak) * pi / 180.0;
        if (r.currentRA > 2.0 * pi) r.currentRA -= 2.0 * pi;
        if (r.currentRA < 0.0) r.currentRA += 2.0 * pi;
        r.currentDec = (days * r.decDrift + r.decAtPeak) * pi / 180.0;
        if (r.currentDec > pi / 2.0) r.currentDec = pi / 2.0;
        if (r.currentDec < -pi / 2.0) r.currentDec = -pi / 2.0;

        if (begin < jd && jd < end) {
            if (stored == IMO_MAX_ACTIVE_SHOWERS && !overflowWarned) {
                os::ConsoleWrite(
                    common::text::Format(" Warning: more than %d showers active in %s; only the first %d are"
                                         " kept\n",
                                         IMO_MAX_ACTIVE_SHOWERS, path.c_str(), IMO_MAX_ACTIVE_SHOWERS));
                overflowWarned = true;
            }
            showers[stored] = r;
            if (stored < IMO_MAX_ACTIVE_SHOWERS) ++stored;
        }
    }
    return stored;
}

int32_t ReadIMOcalendar(double jd, IMOshowerRecord* showers) {
    const int32_t stored = ReadShowerCalendar(kCalendarName, jd, showers);
    // FatalExit ends the message with its own newline.
    if (stored < 0) os::FatalExit(" Cannot open IMOcalendar.txt for reading ", 1, 10.0);
    return stored;
}

}  // namespace common::showers
