/*
 * Converts between UT instants (long double seconds since 1970) and local time through
 * base/clock's offset and calendar functions. Local date-time numbers shift the instant by its UTC
 * offset and count days from the 25569-day epoch.
 */
#include "scheduler/date_time.h"

#include <cmath>
#include <cstdint>

#include "base/clock.h"

namespace scheduler {
namespace {

constexpr long double kUnixEpochDateTime = 25569.0L;  // 1970-01-01 as days since 1899-12-30

}  // namespace

long double NowUnixSeconds() {
    return static_cast<long double>(os::UnixMillisecondsUTC()) / 1000.0L;
}

// Floor, not truncation, keeps instants before 1970 earlier: -0.0015 s gives -2 ms, not -1 ms.
os::LocalTime LocalFromUnix(long double unixSeconds) {
    return os::LocalTimeFromUnixMilliseconds(static_cast<int64_t>(std::floor(unixSeconds * 1000.0L)));
}

// Example: instant 0 with a +3600 s offset gives 25569 + 3600/86400 = 25569.0417.
long double LocalDateTimeFromUnix(long double unixSeconds) {
    auto whole = static_cast<int64_t>(std::floor(unixSeconds));
    long double local = unixSeconds + static_cast<long double>(os::UtcOffsetSecondsAt(whole));
    return kUnixEpochDateTime + local / 86400.0L;
}

long double UnixFromLocal(int year, int month, int day, int hour, int minute, int second) {
    return static_cast<long double>(os::UnixSecondsFromLocal(year, month, day, hour, minute, second));
}

long double LocalSecondsOfDay(long double unixSeconds) {
    os::LocalTime t = LocalFromUnix(unixSeconds);
    return t.hour * 3600.0L + t.minute * 60.0L + t.second + t.millisecond / 1000.0L;
}

}  // namespace scheduler
