/*
 * Converts between the suite's millisecond instants and local calendar fields through the C
 * library's localtime_r and mktime. It also gives the UTC offset at an instant and the current
 * local time by the suite's clock.
 */
#include "base/local_time.h"

#include <ctime>

#include "base/clock.h"

namespace os {

LocalTime LocalTimeFromUnixMilliseconds(int64_t ms) {
    // The division rounds toward minus infinity. For example, ms = -1500 gives seconds = -2 and
    // millisecond = 500, so millisecond stays within 0..999.
    int64_t seconds = ms >= 0 ? ms / 1000 : -((-ms + 999) / 1000);
    time_t t = static_cast<time_t>(seconds);
    tm parts{};
    localtime_r(&t, &parts);
    LocalTime local;
    local.year = parts.tm_year + 1900;
    local.month = parts.tm_mon + 1;
    local.day = parts.tm_mday;
    local.hour = parts.tm_hour;
    local.minute = parts.tm_min;
    local.second = parts.tm_sec;
    local.millisecond = static_cast<int>(ms - seconds * 1000);
    local.dayOfWeek = parts.tm_wday;
    // tm_gmtoff is the offset that localtime_r found for this instant, including daylight saving.
    local.utcOffsetSeconds = parts.tm_gmtoff;
    return local;
}

LocalTime LocalTimeNow() { return LocalTimeFromUnixMilliseconds(UnixMillisecondsUTC()); }

int64_t UtcOffsetSecondsAt(int64_t unixSeconds) {
    return LocalTimeFromUnixMilliseconds(unixSeconds * 1000).utcOffsetSeconds;
}

int64_t UnixSecondsFromLocal(int year, int month, int day, int hour, int minute, int second) {
    tm parts{};
    parts.tm_year = year - 1900;
    parts.tm_mon = month - 1;
    parts.tm_mday = day;
    parts.tm_hour = hour;
    parts.tm_min = minute;
    parts.tm_sec = second;
    // A value of -1 lets mktime decide whether daylight saving applies.
    parts.tm_isdst = -1;
    return static_cast<int64_t>(mktime(&parts));
}

}  // namespace os
