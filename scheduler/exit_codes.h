#pragma once
// Duskwatch's exit codes (listed in the README).
namespace scheduler {

inline constexpr int kExitNightDone = 0;       // the night run finished
inline constexpr int kExitClosedEarly = 1;     // the window was closed before the night ended
inline constexpr int kExitCriticalError = 2;   // a setting the night needs is missing or wrong
inline constexpr int kExitStartupAborted = 3;  // any other error ended the start-up
inline constexpr int kExitNightFailed = 4;     // an error stopped the night run (logged and mailed)
inline constexpr int kExitSchedulerRunning = 5;  // a scheduler of this station and board runs already
// A stop signal closed the scheduler (cameras off, log closed): 128 + the signal, as a shell
// reports a program that the signal ended.
inline constexpr int kExitStopSignalBase = 128;

}  // namespace scheduler
