#pragma once
// The stand-in batch detector `spotterbatch`, as the window programs start it to make a night's
// detection file again:
//
//   spotterbatch [detect flag] 4 <captured session folder>    (the scheduler; the flag may be empty)
//   spotterbatch 1 8 <captured session folder>                (the controller)
//
// The number before the folder is taken and not used: every form detects the same way.
// It records the call (standin_kit.h), runs the stand-in detector over every FF file of the
// session (the meteors of the simulated sky's truth log, spotter_settings.h) and writes the
// merged file "FTPdetectinfo_<cameras>_<session>.txt" in the session's archived folder (the
// session path with "CapturedFiles" made "ArchivedFiles"), made when missing. Exit codes: 0
// done; 2 wrong arguments; 22 the output file cannot be written; a fault's own code.
#include <string>
#include <vector>

namespace spotterbatch {

int RunSpotterbatch(const std::vector<std::string>& args, const std::string& programFolder);

}  // namespace spotterbatch
