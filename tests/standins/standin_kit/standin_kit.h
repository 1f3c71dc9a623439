#pragma once
// What the small stand-ins for the scheduler's outside programs (binaudit, platerefit,
// spotterbatch, sendout) share: the record of each call and the fault settings a test gives.
//
// Call record: one line appended, in one write, to "<name>_calls.txt" in the working folder
// (or to the file named by ORVI_STANDIN_CALL_LOG):
//
//   <name> args=<count> "<argument>" "<argument>" ...
//
// Faults, from the environment (<NAME> is the program's name in capitals):
//   ORVI_<NAME>_EXITCODE=n   record the call, do nothing else, exit with n
//   ORVI_<NAME>_SLEEPMS=n    pause n clock milliseconds before the work (a slow program)
#include <optional>
#include <string>
#include <vector>

namespace standin {

struct Faults {
    std::optional<int> exitCode;
    double sleepMs = 0.0;
};

// Appends the call record for the program.
void RecordCall(const std::string& name, const std::vector<std::string>& args);

// The program's fault settings; a value that is not a number is ignored (and named on stderr).
Faults LoadFaults(const std::string& name);

// Records the call, then applies the faults: the exit code to end with when one is set
// (nothing else done), else nothing after any pause.
std::optional<int> StartCall(const std::string& name, const std::vector<std::string>& args);

// The current folder, ending with '/'.
std::string WorkingFolder();

}  // namespace standin
