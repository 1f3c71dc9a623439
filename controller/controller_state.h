#pragma once
// The controller's unit-wide state: one object that every handler reads and writes, kept from
// handler to handler (the log file's name lives with the log, lib/station/log.h).
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace orvigui {

// Answers of the three-way dialogs, as the handlers compare them.
inline constexpr int kReplyNone = -1;

struct ControllerState {
    std::string stationFolder;  // the program's current folder at start, without a trailing '/'

    std::vector<std::string> SessionList;  // session folder names under CapturedFiles
    std::string Str_Session;               // the selected session (YYYY_MM_DD_hh_mm_ss)
    std::string CapturedSession;           // <station>/CapturedFiles/<session>
    std::string ArchivedSession;           // <station>/ArchivedFiles/<session>
    std::string ConfirmedSession;          // <station>/ConfirmedFiles/<session>
    std::vector<std::string> Cameralist;   // camera numbers as text, ascending by value
    std::string DetectInfoFile;            // the session's merged detection file, or empty
    int Reply = kReplyNone;                // last three-way dialog answer: Yes 6, No 7, Abort 3
    int ExitCode = 0;                      // exit code of the program started last; 99: no start

    // Session check and calibration state.
    std::string camcal;
    std::string AutoCalfile, ManCalfile, NudgeCalfile;
    bool NotCalibrated = false;
    std::optional<std::vector<std::string>> CalLineList;  // none outside a pipeline run
    int64_t StartDateTime = 0, EndDateTime = 0;             // seconds since 1970, local wall time
    // Each camera's first FF time of the session check, for its second pass.
    std::map<std::string, int64_t> CameraStartTimes;
};

}  // namespace orvigui
