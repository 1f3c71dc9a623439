#include "base/fatal.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "base/clock.h"
#include "base/console.h"
#include "base/env_number.h"

namespace os {
namespace {

std::mutex fatalLock;
std::function<void(const std::string&)> fatalHook;

}  // namespace

double FatalPauseScale() {
    const std::optional<double> scale = EnvDouble("ORVI_FATAL_PAUSE_SCALE");
    return scale && *scale >= 0.0 ? *scale : 1.0;
}

void SetFatalMessageHook(std::function<void(const std::string&)> hook) {
    std::lock_guard<std::mutex> guard(fatalLock);
    fatalHook = std::move(hook);
}

void FatalExit(const std::string& message, int exitCode, double pauseSeconds) {
    // Held until the process ends, so a second failing thread never interleaves its exit.
    fatalLock.lock();
    // Messages usually carry their own line end; add one only where they do not.
    bool ended = !message.empty() && message.back() == '\n';
    ConsoleWrite(ended ? message : message + "\n");
    if (fatalHook) fatalHook(message);
    double pause = pauseSeconds * FatalPauseScale();
    if (pause > 0.0) SleepMs(pause * 1000.0);
    std::fflush(nullptr);
    // Other threads may still be running: skip static destructors that they could be using.
    std::_Exit(exitCode);
}

}  // namespace os
