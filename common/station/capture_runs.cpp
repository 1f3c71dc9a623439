/*
 * Reads a session folder's CaptureRuns.txt into runs and tells which of them still hold their
 * capture log in use. It also recovers the exit code that a finished run wrote into its log.
 * LiveCaptureRuns filters the output of ReadCaptureRuns through CaptureRunLive. CaptureLogExitCode
 * needs only a log path. The folder string is joined to file names as it stands, so it must end
 * with a separator.
 */
#include "common/station/capture_runs.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "base/file_locks.h"

namespace common::station {
namespace {

// The whole line must equal this once its CR is removed, blanks at both ends included, so " Done
// with Processing" without the trailing blank is not a finished run.
constexpr char kDoneLine[] = " Done with Processing ";
constexpr char kExitCodeMark[] = " (exit code ";

std::string WithoutCr(std::string line) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
}

}  // namespace

std::vector<CaptureRun> ReadCaptureRuns(const std::string& folder) {
    std::vector<CaptureRun> runs;
    // If the file is missing or unreadable, the stream fails, the loop never runs and the list is
    // empty.
    std::ifstream in(folder + kCaptureRunsFile, std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        CaptureRun run;
        // A blank line has no first word and gives no run. A line with a log name but no numbers
        // gives a run with no cameras.
        if (!(words >> run.log)) continue;
        // Reading stops at the first word that is not an int, so "log 101 x 102" gives cameras
        // {101} only.
        for (int camera; words >> camera;) run.cameras.push_back(camera);
        runs.push_back(run);
    }
    return runs;
}

bool CaptureRunLive(const std::string& folder, const CaptureRun& run) { return os::FileInUse(folder + run.log); }

std::vector<CaptureRun> LiveCaptureRuns(const std::string& folder) {
    std::vector<CaptureRun> live;
    for (const CaptureRun& run : ReadCaptureRuns(folder))
        if (CaptureRunLive(folder, run)) live.push_back(run);
    return live;
}

std::optional<int> CaptureLogExitCode(const std::string& logPath) {
    std::ifstream in(logPath, std::ios::binary);
    if (!in) return std::nullopt;
    std::optional<int> code;
    bool done = false;
    std::string line;
    while (std::getline(in, line)) {
        line = WithoutCr(line);
        if (line.empty()) continue;
        // Only the last written line tells that the run finished.
        done = line == kDoneLine;
        const size_t mark = line.rfind(kExitCodeMark);
        // A line such as " ===> Capture ended early: disk full (exit code 72)" sets 72. Text
        // between the digits and the ')' leaves the code unchanged, and a later code line replaces
        // an earlier one.
        if (mark != std::string::npos && line.rfind(" ===> ", 0) == 0 && line.back() == ')') {
            char* end = nullptr;
            const char* number = line.c_str() + mark + sizeof kExitCodeMark - 1;
            const long value = std::strtol(number, &end, 10);
            if (end != number && *end == ')') code = static_cast<int>(value);
        }
    }
    // The last non-empty line decides. A code line with nothing after it still gives nothing, even
    // though a code was seen.
    if (!done) return std::nullopt;
    return code.value_or(0);
}

}  // namespace common::station
