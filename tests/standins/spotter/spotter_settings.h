#pragma once
// Settings of the stand-in detector `spotter`.
//
// The capture programs start spotter with nothing but the FF path and the subset file, so its
// settings come from around it: a small settings file, then the environment, which wins.
//
// Settings file: the path in ORVI_SPOTTER_SETTINGS, else "spotter_settings.txt" beside the
// program. Lines "Key=Value" (CR LF or LF; blanks around key and value ignored; lines starting
// with '#' are comments). Environment: ORVI_SPOTTER_<KEY in capitals>, e.g. ORVI_SPOTTER_EXITCODE.
//
//   TruthLog=path    the simulated sky's truth log (default: ORVI_SKY_TRUTH_LOG, the same setting
//                    the sky writes it by); none: spotter finds no meteors
//   CallLog=path     where each call is recorded (default: "spotter_calls.txt" beside the program)
//   ExitCode=n       fault: record the call, write nothing, exit with n
//   SleepMs=n        fault: pause n clock milliseconds before detecting (a slow detector)
//   Hang=1           fault: record the call and never exit (a hung detector)
//   Malformed=1      fault: append one malformed record instead of the honest ones
//   FaultMatch=text  apply the faults only to FF files whose name contains text (default: all)
#include <optional>
#include <string>

namespace spotter {

struct SpotterSettings {
    std::string truthLog;
    std::string callLog;
    std::optional<int> exitCode;
    double sleepMs = 0.0;
    bool hang = false;
    bool malformed = false;
    std::string faultMatch;

    // True when the faults apply to this FF name.
    bool FaultsApplyTo(const std::string& ffName) const {
        return faultMatch.empty() || ffName.find(faultMatch) != std::string::npos;
    }
};

// Reads the settings for a program whose own folder is programFolder (ending with '/').
// A settings file that does not exist is no error; a line that is not "Key=Value", an unknown
// key or a value that is not a number where one is needed is named in *problems.
SpotterSettings LoadSpotterSettings(const std::string& programFolder, std::string* problems);

}  // namespace spotter
