#pragma once
// The suite's one clock. Every time stamp, sleep and time-out goes through it, so that a test
// can start the clock at another moment (to run near a sun crossing) and run it faster.
//
// Two environment settings configure it when a program starts:
//   ORVI_CLOCK_OFFSET_S  seconds added to the real UT (may be negative or fractional)
//   ORVI_CLOCK_SPEED     how many clock seconds pass per real second (default 1)
// The UT clock reads the system's real-time clock at every call and applies the settings on top:
//   UT = real_now + offset + (speed - 1) * (monotonic time since the clock was configured)
// so a step of the real-time clock (an NTP step after boot, a manual fix) shows at once in
// every later time stamp. Waits and durations use the monotonic clock only.
#include <chrono>
#include <cstdint>

namespace os {

struct UtcTime {
    int year = 0, month = 0, day = 0;
    int hour = 0, minute = 0, second = 0, millisecond = 0;
};

// UT now, split to the millisecond (the time that FF names and logs carry).
UtcTime SystemTimeUTC();

// UT now, as milliseconds since 1970-01-01 00:00:00 UT.
int64_t UnixMillisecondsUTC();

// Splits milliseconds since 1970 into a calendar UT time.
UtcTime UtcFromUnixMilliseconds(int64_t ms);

// The performance counter: clock seconds since an arbitrary start, monotonic.
double ClockSeconds();

// Sleeps for the given clock milliseconds (real time divided by the speed).
void SleepMs(double clockMilliseconds);

// Converts a clock duration into the real duration a wait must use.
std::chrono::nanoseconds RealDuration(double clockMilliseconds);

// Clock seconds per real second.
double ClockSpeed();

// Where the UT clock reads the real time: nanoseconds since 1970-01-01 00:00:00 UT. The
// system's real-time clock unless a test sets another (nullptr restores the system's).
using RealTimeSource = int64_t (*)();
void SetRealTimeSource(RealTimeSource source);

// Sets the clock from within a program or test; the environment settings are read once at
// first use, and this overrides them.
void ConfigureClock(double offsetSeconds, double speed);

// True when the clock is offset or sped up.
bool ClockAdjusted();

// The clock's UT now minus the real UT now, in seconds. A child process that starts with this
// as its ORVI_CLOCK_OFFSET_S (and our speed) shows the same UT as we do from then on: each
// process counts from its own start, so at speed 60 a child given only our start offset would
// run ten minutes behind for every ten real seconds we ran before starting it.
double CurrentClockOffsetSeconds();

}  // namespace os
