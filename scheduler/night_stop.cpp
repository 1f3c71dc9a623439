#include "scheduler/night_stop.h"

#include <algorithm>

#include "base/clock.h"
#include "base/stop_signals.h"

namespace scheduler {

int StopSignalReceived() { return os::StopSignal(); }

void CheckStop() {
    if (const int signal = os::StopSignal(); signal != 0) throw NightStopped{signal};
}

station::ChildLimits NightChildLimits(double limitMs) {
    station::ChildLimits limits;
    limits.limitMs = limitMs;
    limits.stopRequested = [] { return os::StopSignal() != 0; };
    return limits;
}

void SleepUnlessStopped(double ms) {
    // In steps of a second of the clock, so a stop is seen within a second.
    for (double left = ms; left > 0.0; left -= 1000.0) {
        CheckStop();
        os::SleepMs(std::min(left, 1000.0));
    }
    CheckStop();
}

}  // namespace scheduler
