/*
 * Keeps one process-wide clock state (monotonic start, offset, speed, real-time source) behind a
 * mutex, filled from the environment on first use and replaceable by ConfigureClock. Readers copy
 * it under the lock with Snapshot and compute from the copy, so the real-time source and monotonic
 * clock are read outside the lock. UT adds the offset and the speed's gain since realStart to real
 * time, while ClockSeconds and waits scale monotonic time by the speed.
 */
#include "base/clock.h"

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <mutex>
#include <thread>

#include "base/env_number.h"

namespace os {
namespace {

int64_t SystemRealTimeNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

struct ClockState {
    std::chrono::steady_clock::time_point realStart;  // monotonic, for waits and durations
    double offsetSeconds = 0.0;
    double speed = 1.0;
    RealTimeSource realTime = SystemRealTimeNs;
};

std::mutex clockLock;

ClockState& State() {
    // A function-local static is built once, on the first call from any thread; a speed that is
    // unset, refused or not above zero becomes 1.
    static ClockState state = [] {
        ClockState s;
        s.realStart = std::chrono::steady_clock::now();
        s.offsetSeconds = EnvDouble("ORVI_CLOCK_OFFSET_S").value_or(0.0);
        double speed = EnvDouble("ORVI_CLOCK_SPEED").value_or(1.0);
        s.speed = (speed > 0.0) ? speed : 1.0;
        return s;
    }();
    return state;
}

// A copy taken under the lock, so offset, speed and source are always read together.
ClockState Snapshot() {
    std::lock_guard<std::mutex> guard(clockLock);
    return State();
}

// Clock nanoseconds elapsed since the clock's start.
double ElapsedClockNs(const ClockState& s) {
    double realNs = static_cast<double>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() -
                                                             s.realStart)
            .count());
    return realNs * s.speed;
}

}  // namespace

// Integer division truncates toward zero, so a negative total is floored by hand: ns = -1 gives -1
// ms, not 0.
int64_t UnixMillisecondsUTC() {
    ClockState s = Snapshot();
    int64_t ns = s.realTime() + static_cast<int64_t>(std::llround(s.offsetSeconds * 1e9));
    if (s.speed != 1.0) {
        // The time gained (or lost) by running faster than real time since the set-up.
        double realNs = ElapsedClockNs(s) / s.speed;
        // At speed 60 after 10 real seconds: ElapsedClockNs is 600e9, divided back to 10e9 real
        // ns, times 59 adds 590 s.
        ns += static_cast<int64_t>(std::llround(realNs * (s.speed - 1.0)));
    }
    // Floor to the millisecond, also before 1970.
    return ns >= 0 ? ns / 1000000 : -((-ns + 999999) / 1000000);
}

UtcTime UtcFromUnixMilliseconds(int64_t ms) {
    int64_t seconds = ms / 1000;
    int64_t millis = ms % 1000;
    // Makes the remainder non-negative: ms = -1 gives second -1 and millis 999, which gmtime_r
    // splits as 1969-12-31 23:59:59.
    if (millis < 0) {
        millis += 1000;
        seconds -= 1;
    }
    std::time_t t = static_cast<std::time_t>(seconds);
    std::tm parts{};
    gmtime_r(&t, &parts);
    UtcTime out;
    out.year = parts.tm_year + 1900;
    out.month = parts.tm_mon + 1;
    out.day = parts.tm_mday;
    out.hour = parts.tm_hour;
    out.minute = parts.tm_min;
    out.second = parts.tm_sec;
    out.millisecond = static_cast<int>(millis);
    return out;
}

UtcTime SystemTimeUTC() { return UtcFromUnixMilliseconds(UnixMillisecondsUTC()); }

double ClockSeconds() { return ElapsedClockNs(Snapshot()) / 1e9; }

std::chrono::nanoseconds RealDuration(double clockMilliseconds) {
    if (clockMilliseconds <= 0.0) return std::chrono::nanoseconds(0);
    double speed = Snapshot().speed;
    // Speed is above zero here, as both setters enforce; at speed 60, 600 clock ms become 10 real
    // ms.
    return std::chrono::nanoseconds(static_cast<int64_t>(clockMilliseconds * 1e6 / speed));
}

void SleepMs(double clockMilliseconds) {
    std::this_thread::sleep_for(RealDuration(clockMilliseconds));
}

double ClockSpeed() { return Snapshot().speed; }

bool ClockAdjusted() {
    ClockState s = Snapshot();
    return s.offsetSeconds != 0.0 || s.speed != 1.0;
}

double CurrentClockOffsetSeconds() {
    ClockState s = Snapshot();
    return s.offsetSeconds + ElapsedClockNs(s) / s.speed * (s.speed - 1.0) / 1e9;
}

void SetRealTimeSource(RealTimeSource source) {
    std::lock_guard<std::mutex> guard(clockLock);
    State().realTime = source != nullptr ? source : SystemRealTimeNs;
}

void ConfigureClock(double offsetSeconds, double speed) {
    std::lock_guard<std::mutex> guard(clockLock);
    ClockState& s = State();
    // The speed applies from now on.
    s.realStart = std::chrono::steady_clock::now();
    s.offsetSeconds = offsetSeconds;
    s.speed = (speed > 0.0) ? speed : 1.0;
}

}  // namespace os
