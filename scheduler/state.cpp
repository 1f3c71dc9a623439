#include "scheduler/state.h"

namespace scheduler {
namespace {

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

void MailJob::Clear() { *this = MailJob{}; }

NightRun& SchedulerState::BeginNightRun() {
    night = NightRun{};
    return night;
}

std::string ArchivedSessionPath(const std::string& capturedSession) {
    static const std::string from = "capturedfiles";
    static const std::string to = "ArchivedFiles";
    std::string lower;
    for (char c : capturedSession) lower += Lower(c);
    std::string out;
    size_t start = 0;
    for (size_t at; (at = lower.find(from, start)) != std::string::npos; start = at + from.size()) {
        out.append(capturedSession, start, at - start);
        out += to;
    }
    out.append(capturedSession, start, std::string::npos);
    return out;
}

std::string SessionNameOf(const std::string& sessionPath) {
    std::string path = sessionPath;
    while (!path.empty() && (path.back() == '/' || path.back() == '\\')) path.pop_back();
    size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace scheduler
