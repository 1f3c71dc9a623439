// Julian dates with milliseconds, both ways.
//
// JulianDateTime
//   Given:    UT year, month, day, hour, minute, second, millisecond (proleptic Gregorian).
//   Returned: Julian date (days, not modified).
//   Notes:    int(365.25 (year + 4716)) + int(30.6001 (month + 1)) + day + year/400 - year/100
//             - 1522.5, with January and February counted as months 13 and 14 of the previous
//             year; the year terms are integer divisions (the Gregorian leap rule), the time of
//             day is added with real division. The day fraction is summed before it is added to
//             the day number, so the result carries a single rounding: half a unit in the
//             last place, about 20 microseconds near JD 2.45e6.
//
// CalendarDateTime
//   Given:    Julian date.
//   Returned: UT year, month, day, hour, minute, second, millisecond; status 0, or -1 when the
//             date is not finite or lies outside JD -0.5 .. 1e9 (fields then 0).
//   Notes:    the day-number part is the classical conversion (Gregorian for every date). A tenth
//             of a millisecond (1.1574074074074074e-9 day) is added before the time of day is
//             truncated, so that a whole millisecond survives the round trip; a time that this
//             tenth carries past midnight is the next day's 00:00:00.000, never hour 24.
//   Round trip: CalendarDateTime(JulianDateTime(...)) returns the same fields, 1900 to 2100.
#include <cmath>

#include "common/astro/time_coords.h"

namespace common::astro {

double JulianDateTime(int32_t year, int32_t month, int32_t day, int32_t hour, int32_t minute,
                      int32_t second, int32_t millisecond) {
    if (month == 1 || month == 2) {
        month += 12;
        year -= 1;
    }
    // Truncations in double: the same values as int conversions for every real date, and no
    // overflow for absurd ones.
    const double dayNumber = std::trunc(365.25 * (year + 4716.0)) +
                             std::trunc(30.6001 * (month + 1.0)) + day + year / 400 - year / 100 -
                             1522.0;
    const double dayFraction =
        hour / 24.0 + minute / 1440.0 + second / 86400.0 + millisecond / 86400000.0;
    return (dayNumber - 0.5) + dayFraction;
}

int32_t CalendarDateTime(double jd, int32_t& year, int32_t& month, int32_t& day, int32_t& hour,
                         int32_t& minute, int32_t& second, int32_t& millisecond) {
    year = month = day = hour = minute = second = millisecond = 0;
    // Before JD -0.5 (0h UT of 24 November 4714 BC) the day count runs negative and the
    // conversion gives negative hours and months.
    if (!std::isfinite(jd) || jd < -0.5 || jd > 1.0e9) return -1;

    int32_t z = static_cast<int32_t>(jd + 0.5);
    double f = jd + 0.5 - z + 1.1574074074074074e-9;
    if (f >= 1.0) {  // the tenth of a millisecond reached midnight: it is the next day
        z += 1;
        f -= 1.0;
    }

    const int32_t a = static_cast<int32_t>((z - 1867216.25) / 36524.25);
    const int32_t b = z + a - a / 4 + 1525;
    const int32_t c = static_cast<int32_t>((b - 122.1) / 365.25);
    const int32_t d = static_cast<int32_t>(365.25 * c);
    const int32_t e = static_cast<int32_t>((b - d) / 30.6001);
    day = b - d - static_cast<int32_t>(30.6001 * e);
    month = (e <= 13) ? e - 1 : e - 13;
    year = (month >= 3) ? c - 4716 : c - 4715;

    double t = f * 24.0;
    hour = static_cast<int32_t>(t);
    t = (t - hour) * 60.0;
    minute = static_cast<int32_t>(t);
    t = (t - minute) * 60.0;
    second = static_cast<int32_t>(t);
    millisecond = static_cast<int32_t>((t - second) * 1000.0);
    return 0;
}

}  // namespace common::astro
