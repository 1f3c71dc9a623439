/*
 * Looks for a running capture in two ways: session folders under CapturedFiles that list a live
 * capture run, and capture programs running in the station folder. FindRunningCapture combines
 * both signs into one result. WaitForRunningCapture keeps calling it until neither sign is left.
 */
#include "scheduler/running_captures.h"

#include "common/station/capture_runs.h"
#include "base/creation_time.h"
#include "base/listing.h"
#include "base/running_programs.h"

namespace scheduler {
namespace {

// Every capture program of the suite, as the window programs start them (grab812dec from the
// controller only).
constexpr const char* kCapturePrograms[] = {"grab2255", "grab812", "grab812dec", "grab817", "grabusb", "grabusb_dry"};

int CaptureProcessesIn(const std::string& stationFolder) {
    int count = 0;
    for (const char* program : kCapturePrograms) count += os::CountRunningProcessesIn(program, stationFolder);
    return count;
}

}  // namespace

std::optional<RunningCapture> FindRunningCapture(const std::string& stationFolder) {
    RunningCapture running;
    int64_t newest = 0;
    const std::string captured = stationFolder + "CapturedFiles/";
    // stationFolder must end in '/', since "CapturedFiles/" is appended to it directly.
    for (const os::FolderEntry& entry : os::ListFolder(captured, "*", os::ListWhat::Folders)) {
        const std::string session = captured + entry.name;
        const std::vector<common::station::CaptureRun> live = common::station::LiveCaptureRuns(session + "/");
        if (live.empty()) continue;
        int64_t made = 0;
        // If the time cannot be read, made stays 0. The first live session is taken whatever its
        // time; a later one replaces it only with a strictly later time, so ties keep the first
        // listed.
        os::CreationTimeNs(session, made);
        if (running.session.empty() || made > newest) {
            newest = made;
            running.session = session;
            running.log = session + "/" + live.front().log;
        }
    }
    running.processes = CaptureProcessesIn(stationFolder);
    // A program that has not yet claimed a session folder still counts: the result has an empty
    // session and log, and processes above 0.
    if (running.session.empty() && running.processes == 0) return std::nullopt;
    return running;
}

bool SessionBeingCaptured(const std::string& sessionFolder) {
    return !common::station::LiveCaptureRuns(sessionFolder + "/").empty();
}

RunningCapture WaitForRunningCapture(const std::string& stationFolder, const RunningCapture& first,
                                     const std::function<void(double ms)>& sleep) {
    RunningCapture waited = first;
    // There is no time limit; the loop ends only when FindRunningCapture finds nothing, or when
    // sleep throws.
    for (;;) {
        sleep(kRunningCapturePollMs);
        const std::optional<RunningCapture> now = FindRunningCapture(stationFolder);
        if (!now) return waited;
        // A look that sees only running programs, with no session, does not overwrite a session
        // already known.
        if (!now->session.empty()) waited = *now;
    }
}

}  // namespace scheduler
