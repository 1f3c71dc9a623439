/*
 * Keeps two process-wide hooks in function-local statics and runs each at most once per
 * registration, because the run functions move the hook out and clear its slot before calling it.
 * CalibrationExit prints the message, runs the last words, closes the windows, then hands the code
 * and pause to os::FatalExit. CalibrationFatalExit adds the ENTER prompt, reads a line only when
 * stdin is a terminal and no input script is active, and exits with code 1 after 10 s.
 */
#include "calibration/core/cal_exit.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>

#include "platform/kit/input_script.h"
#include "platform/kit/window.h"
#include "platform/os/fatal.h"

namespace calibration {
namespace {

std::function<void()>& LastWords() {
    static std::function<void()> hook;
    return hook;
}

std::function<void()>& Closer() {
    static std::function<void()> closer;
    return closer;
}

// Someone can press ENTER only at a terminal that no input script stands in for.
bool SomeoneCanAnswer() { return ::isatty(0) == 1 && kit::ActiveInputScript() == nullptr; }

}  // namespace

void SetLastWordsHook(std::function<void()> hook) { LastWords() = std::move(hook); }
void SetWindowCloser(std::function<void()> closer) { Closer() = std::move(closer); }

void RunLastWords() {
    // The slot is emptied before the call, so a hook that itself reaches an exit path finds
    // nothing to run again.
    std::function<void()> hook = std::move(LastWords());
    LastWords() = nullptr;
    if (hook) hook();
}

void CloseCalibrationWindows() {
    std::function<void()> closer = std::move(Closer());
    Closer() = nullptr;
    if (closer) closer();
}

void CalibrationPause(double seconds) {
    // For example, 15 s at scale 0.5 pauses 7500 ms; a zero or negative product skips the pause.
    const double scale = os::FatalPauseScale();
    if (seconds * scale > 0.0) kit::Pause(seconds * scale * 1000.0);
}

void CalibrationExit(const std::string& message, int code, double pauseSeconds) {
    std::fputs(message.c_str(), stdout);
    std::fflush(stdout);
    RunLastWords();
    CloseCalibrationWindows();
    os::FatalExit("", code, pauseSeconds);
}

void CalibrationFatalExit(const std::string& message) {
    std::fputs(message.c_str(), stdout);
    std::fputs("\n Hit ENTER key to exit program \n", stdout);
    std::fflush(stdout);
    RunLastWords();
    if (SomeoneCanAnswer()) {
        std::string line;
        std::getline(std::cin, line);
    }
    CloseCalibrationWindows();
    os::FatalExit("", 1, 10.0);
}

}  // namespace calibration
