#pragma once
// The stand-in detector `spotter`, as the capture programs start it:
//
//   spotter <FF path> <subset detection file>
//
// It reads the FF file's name and header, finds in the simulated sky's truth log the meteors of
// that camera in that block, appends one honest detection record per meteor to the subset file
// and exits 0. Each call is first recorded in the call log, one line:
//
//   2026-12-14 21:03:05.123 pid=4242 ppid=4200 nice=19 sched=idle args=2 "/st/FF_....bin" "/st/FTP..."
//
// (UT of the call, process ids, its nice value, its scheduling policy: other, batch, idle or
// other-policy, the argument count and every argument in quotation marks), appended with one
// write so that parallel calls do not mix. Settings and faults: spotter_settings.h.
//
// Exit codes: 0 done (also with no meteors); 2 wrong arguments; 3 the FF file is missing or not
// an FF file; 61 the subset file cannot be opened or is not a detection file; 62 it cannot be
// written; a fault's own code.
#include <string>
#include <vector>

namespace spotter {

int RunSpotter(const std::vector<std::string>& args, const std::string& programFolder);

}  // namespace spotter
