#pragma once
// The calibration programs' fatal exit: the message, "Hit ENTER key to exit program", a wait
// for ENTER when someone at a terminal can answer, the program's last words (platetweak's log
// summary), the windows closed, a 10 s pause and exit code 1. Also the hooks the programs
// register for it.
#include <functional>
#include <string>

namespace calibration {

// What a program must do before it ends on a failure: write its last log lines. While a hook is
// set it runs on every way out: the calibration exits below, a fatal exit of a lower layer (an
// input script run out: 97; an unreadable file) and an uncaught exception.
void SetLastWordsHook(std::function<void()> hook);

// The bytes the program leaves in a file when a stop signal (SIGTERM, SIGINT, SIGHUP) ends it,
// written to the descriptor from the signal handler as they stand; the signal then ends the
// program as it would have. Set them again whenever they change; an empty text (or RunLastWords)
// disarms them. The handlers are installed at the first call.
void SetStopSignalLastWords(int fd, const std::string& bytes);
// Closes the program's windows (deleting them saves their images when the kit is told to).
void SetWindowCloser(std::function<void()> closer);

// Runs the last-words hook (once) and closes the windows (once); for every way out.
void RunLastWords();
void CloseCalibrationWindows();

// The program's pause before it ends, scaled like the fatal pause (ORVI_FATAL_PAUSE_SCALE), with
// its windows kept live.
void CalibrationPause(double seconds);

[[noreturn]] void CalibrationFatalExit(const std::string& message);

// Ends the program (exit code 1) because nobody is there to answer the prompt.
[[noreturn]] void NobodyAnswered(const std::string& prompt);

// Ends the program with the given code after the last words and the window closing, with the
// pause given (scaled like the fatal pause).
[[noreturn]] void CalibrationExit(const std::string& message, int code, double pauseSeconds);

}  // namespace calibration
