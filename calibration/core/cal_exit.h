#pragma once
// The calibration programs' fatal exit: the message, "Hit ENTER key to exit program", a wait
// for ENTER when someone at a terminal can answer, the program's last words (platetweak's log
// summary), the windows closed, a 10 s pause and exit code 1. Also the hooks the programs
// register for it.
#include <functional>
#include <string>

namespace calibration {

// What a program must do before it ends on a failure: write its last log lines.
void SetLastWordsHook(std::function<void()> hook);
// Closes the program's windows (deleting them saves their images when the kit is told to).
void SetWindowCloser(std::function<void()> closer);

// Runs the last-words hook (once) and closes the windows (once); for every way out.
void RunLastWords();
void CloseCalibrationWindows();

// The program's pause before it ends, scaled like the fatal pause (ORVI_FATAL_PAUSE_SCALE), with
// its windows kept live.
void CalibrationPause(double seconds);

[[noreturn]] void CalibrationFatalExit(const std::string& message);

// Ends the program with the given code after the last words and the window closing, with the
// pause given (scaled like the fatal pause).
[[noreturn]] void CalibrationExit(const std::string& message, int code, double pauseSeconds);

}  // namespace calibration
