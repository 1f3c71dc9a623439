#pragma once
// A stop signal (SIGTERM, SIGINT, SIGHUP) while the scheduler runs. Before the night run the
// window's loop notices it; during the night run its waits and steps check for it and leave by
// NightStopped, which the night run turns into the form's close (the cameras powered off, the
// log's last lines) and the exit code 128 + signal. A child running when it comes is ended in
// order (SIGTERM, then SIGKILL after a grace time), so a capture still merges and archives.
#include "lib/station/launch.h"

namespace scheduler {

// Not a std::exception: no handler on its way out takes it for an error of the night.
struct NightStopped {
    int signal = 0;
};

// The first stop signal received, 0 when none.
int StopSignalReceived();

// Throws NightStopped when a stop signal has arrived.
void CheckStop();

// The limits of a night's child: ended when a stop signal arrives, and past limitMs (clock
// milliseconds; below 0: no limit).
station::ChildLimits NightChildLimits(double limitMs = -1.0);

// Sleeps ms clock milliseconds, leaving early by NightStopped when a stop signal arrives.
void SleepUnlessStopped(double ms);

}  // namespace scheduler
