#pragma once
// The one way a program of the suite ends on a fatal failure: print the message (with a line end
// added when it has none), pause so that an operator at the console can read it, and exit with
// the failure's code.
//
// The pause is multiplied by ORVI_FATAL_PAUSE_SCALE (default 1; tests set 0). The routine is
// safe from any thread: the first caller wins, later callers wait for the exit.
#include <functional>
#include <string>

namespace os {

[[noreturn]] void FatalExit(const std::string& message, int exitCode, double pauseSeconds);

// ORVI_FATAL_PAUSE_SCALE: 1 when unset or not a number of 0 or more.
double FatalPauseScale();

// A program may register where fatal messages are also recorded (a capture log, say).
// The hook runs once, before the pause, under the fatal routine's own lock.
void SetFatalMessageHook(std::function<void(const std::string&)> hook);

}  // namespace os
