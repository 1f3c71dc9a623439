#pragma once
// The capture runs of a session folder, as the capture programs record them, for every program
// that must know whether a session is still being captured.
//
// A capture program lists each run that uses a captured session folder in CaptureRuns.txt
// there, one line a run: the name of the run's capture log and its cameras
// ("CaptureStats.log 101 102 103 104"). The run holds its capture log open, marked in use, from
// shortly after the folder is claimed until its last line ("Done with Processing"); the mark
// goes with the process however it ends, so a run whose log is no longer in use has ended
// (finished, failed or killed). A run that ends in order writes, as its last lines, the code it
// exits with when that is not 0 (" ===> <text> (exit code <n>)") and then " Done with
// Processing ".
#include <optional>
#include <string>
#include <vector>

namespace common::station {

inline constexpr char kCaptureRunsFile[] = "CaptureRuns.txt";

struct CaptureRun {
    std::string log;           // bare name of the run's capture log
    std::vector<int> cameras;  // as the line lists them
};

// The runs listed in the folder's CaptureRuns.txt (folder ends with '/'); none when it has none.
std::vector<CaptureRun> ReadCaptureRuns(const std::string& folder);

// True while the run's capture program still holds its log open.
bool CaptureRunLive(const std::string& folder, const CaptureRun& run);

// The runs of the folder that are still capturing.
std::vector<CaptureRun> LiveCaptureRuns(const std::string& folder);

// The exit code a capture log says its run ended with: 0 for a run that finished without a
// code line, the code of the last " (exit code <n>)" line otherwise; nothing when the log does
// not end with "Done with Processing" (the run was killed, or ended by a fatal error, or still
// runs) or cannot be read.
std::optional<int> CaptureLogExitCode(const std::string& logPath);

}  // namespace common::station
