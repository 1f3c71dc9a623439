#pragma once
// The scheduler's moments. Instants are UT seconds since 1970 in long double (the sun
// routines' precision); what the window shows and the handlers compare as "local" comes from
// the tz database at that instant. Local date-times as numbers are days since 1899-12-30 00:00
// local (whole part the date, fraction the time of day), the form the station's scheduler has
// always shown and logged its times in.
#include <string>

#include "base/local_time.h"

namespace scheduler {

// Now by the suite's clock (offset and sped up in tests), as a UT instant.
long double NowUnixSeconds();

// The local calendar time at the instant.
os::LocalTime LocalFromUnix(long double unixSeconds);

// The local date-time number of the instant.
long double LocalDateTimeFromUnix(long double unixSeconds);

// The UT instant of a local calendar time (the tz database's offset in force then).
long double UnixFromLocal(int year, int month, int day, int hour = 0, int minute = 0,
                          int second = 0);

// The local time of day of the instant, in seconds, as the clock on the wall shows it.
long double LocalSecondsOfDay(long double unixSeconds);

}  // namespace scheduler
