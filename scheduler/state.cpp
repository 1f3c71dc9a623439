/*
 * Resets the mail job and the night run, and derives a session's archived path and its folder name
 * by plain string work on '/'-separated paths.
 */
#include "scheduler/state.h"

namespace scheduler {
namespace {

// ASCII-only lowering, independent of the locale.
char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

void MailJob::Clear() { *this = MailJob{}; }

NightRun& SchedulerState::BeginNightRun() {
    // Assigning a fresh NightRun resets the member in place, so references taken from an earlier
    // call now see the start values.
    night = NightRun{};
    return night;
}

std::string ArchivedSessionPath(const std::string& stationFolder, const std::string& capturedSession) {
    static const std::string from = "capturedfiles";
    std::string station = stationFolder;
    if (!station.empty() && station.back() != '/') station += '/';
    if (capturedSession.size() < station.size() + from.size() ||
        capturedSession.compare(0, station.size(), station) != 0) {
        return capturedSession;
    }
    std::string folder;
    for (char c : capturedSession.substr(station.size(), from.size())) folder += Lower(c);
    size_t after = station.size() + from.size();
    // Example: station "/st" and session "/st/capturedFiles/n1" give "/st/ArchivedFiles/n1", while
    // "/st/CapturedFilesX" comes back unchanged.
    if (folder != from || (after < capturedSession.size() && capturedSession[after] != '/')) return capturedSession;
    return station + "ArchivedFiles" + capturedSession.substr(after);
}

std::string SessionNameOf(const std::string& sessionPath) {
    std::string path = sessionPath;
    while (!path.empty() && (path.back() == '/' || path.back() == '\\')) path.pop_back();
    size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace scheduler
