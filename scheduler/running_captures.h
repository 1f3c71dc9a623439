#pragma once
// Captures of the station that this scheduler did not start: one left running by a scheduler
// that was killed during the night, or one that the operator started. The night never starts a
// second capture beside one (it would take the same cameras), and never takes a session that is
// still being captured: it waits for the capture, as for one of its own, and then takes its
// session as the night's.
//
// A capture runs in the station while a session folder under CapturedFiles lists a run whose
// capture log is still held open (common/station/capture_runs.h), or while a capture program
// runs with the station folder as its current folder, as the window programs start them; the
// second covers the moments before a capture has claimed its session folder. Neither is this
// scheduler's child, so the wait polls them on the suite's clock.
#include <functional>
#include <optional>
#include <string>

namespace scheduler {

struct RunningCapture {
    std::string session;  // the captured session folder (no trailing '/'); empty when unknown
    std::string log;      // the path of its run's capture log; empty when unknown
    int processes = 0;    // capture programs working in the station folder
};

// The capture that runs in the station now (the newest session's when several do); nothing
// when none runs.
std::optional<RunningCapture> FindRunningCapture(const std::string& stationFolder);

// True while a capture run of the session folder is still capturing.
bool SessionBeingCaptured(const std::string& sessionFolder);

// The exit code the night takes for a capture it waited for whose log does not tell how it
// ended (killed, or ended by a fatal error): a failed capture.
inline constexpr int kCaptureEndUnknown = -1;

// Clock milliseconds between two looks at a running capture.
inline constexpr double kRunningCapturePollMs = 5000.0;

// Waits until no capture runs in the station, looking every kRunningCapturePollMs (sleep may
// leave early by an exception). Returns the capture waited for: the last one seen whose session
// was known, else the first seen.
RunningCapture WaitForRunningCapture(const std::string& stationFolder, const RunningCapture& first,
                                     const std::function<void(double ms)>& sleep);

}  // namespace scheduler
