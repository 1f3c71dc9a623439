#pragma once
// Local time by the tz database (the zone of TZ, else /etc/localtime), for the window programs,
// which show, schedule and log in local time. Instants are the suite's clock (clock.h).
#include <cstdint>

namespace os {

struct LocalTime {
    int year = 0, month = 0, day = 0;
    int hour = 0, minute = 0, second = 0, millisecond = 0;
    int dayOfWeek = 0;             // 0 Sunday .. 6 Saturday
    int64_t utcOffsetSeconds = 0;  // local minus UT at that instant
};

// The local time at an instant given as milliseconds since 1970-01-01 00:00:00 UT.
LocalTime LocalTimeFromUnixMilliseconds(int64_t ms);

// The local time now, by the suite's clock (so an offset or sped-up clock moves it too).
LocalTime LocalTimeNow();

// Local minus UT, in seconds, at an instant (seconds since 1970 UT).
int64_t UtcOffsetSecondsAt(int64_t unixSeconds);

// The instant (seconds since 1970 UT) of a local wall-clock time; fields out of range carry
// over (hour 24 is the next day's midnight). A time that a daylight-saving change skips or
// repeats resolves as the C library's mktime does with tm_isdst = -1.
int64_t UnixSecondsFromLocal(int year, int month, int day, int hour, int minute, int second);

}  // namespace os
