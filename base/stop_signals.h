#pragma once
// Requests to stop (SIGTERM, SIGINT, SIGHUP) as a flag that a program polls, so that a program
// asked to stop finishes its work in order instead of dying half-way through a file.
namespace os {

// Catches SIGTERM, SIGINT and SIGHUP from now on (again after each call; interrupted system
// calls restart). The first of them received is kept until ClearStopSignal.
void CatchStopSignals();

// The first stop signal received since the last clear, 0 when none. Safe from any thread.
int StopSignal();

// Forgets a received stop signal.
void ClearStopSignal();

// The signal's name ("SIGTERM", ...).
const char* StopSignalName(int signal);

}  // namespace os
