// The countdown, camera power on and off, and Alt+S.
#include <cmath>
#include <cstdio>

#include "lib/station/log.h"
#include "scheduler/date_time.h"
#include "scheduler/duskwatch.h"
#include "scheduler/exit_codes.h"

namespace scheduler {

std::string CountdownText(long double secondsLeft) {
    // Whole seconds first: the hours' fractions times 60 would lose a second to rounding.
    long long left = secondsLeft > 0 ? static_cast<long long>(std::floor(secondsLeft + 1e-6L)) : 0;
    auto part = [](long long value) {
        std::string text = std::to_string(value);
        return value < 10 ? "0" + text : text;
    };
    return "Time to launch Capturing :    " + part(left / 3600) + ":" + part(left / 60 % 60) + ":" + part(left % 60);
}

void Duskwatch::TimerProc1() {
    view_.SetCaption("Test", CountdownText(state_.sun.sunset - NowUnixSeconds()));
}

void Duskwatch::TimerProc3() {
    if (!state_.powerEnabled) return;
    station::WriteLogLine("-----------Procedure TimerProc3-------------");
    Timer(3).reset();
    station::WriteLogLine("Power Camera ON");
    RunBatchFile("camera_on.bat");
}

void Duskwatch::TimerProc4() {
    Timer(4).reset();
    state_.powered = false;
    if (!state_.powerEnabled) return;
    station::WriteLogLine("-----------Procedure TimerProc4-------------");
    station::WriteLogLine("Power Camera OFF");
    RunBatchFile("camera_off.bat");
    station::WriteLogLine(state_.busy ? "Busy = true" : "Busy = false");
    if (!state_.busy) {
        station::WriteLogLine("CloseForm called busy = false");
        FormClose(kExitNightDone);
    }
}

void Duskwatch::FormKeyDown(int key, bool alt) {
    if (!alt || key != 83) return;
    if (nightStarted_) {
        // Whatever repaints the window during the night (the upload's progress) may pass the
        // key on: the night is already running, a second one must not start inside it.
        station::WriteLogLine("Alt+S ignored: the night run has started");
        return;
    }
    station::WriteLogLine("Alt+S : the night starts now");
    TimerProc3();
    TimerProc2();
}

}  // namespace scheduler
