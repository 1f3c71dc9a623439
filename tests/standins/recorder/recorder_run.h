#pragma once
// The recorder: a stand-in for any program that the window programs start. Copied (or linked)
// under a program's name, it records how it was started and ends as told.
//
//   ORVI_RECORDER_LOG        file to append the record to (nothing recorded when unset)
//   ORVI_RECORDER_<name>     what to do, for the program <name> (its file name with every
//                            character other than a letter, digit or '_' as '_'):
//                              "<code>"             exit with that code (default 0)
//                              "<code> <ms>"        sleep <ms> clock milliseconds, then exit
//                              "kill"               end by SIGKILL
//                              "kill <ms>"          sleep, then end by SIGKILL
//   ORVI_RECORDER_<name>_DO  files to leave behind before exiting (recorder_effects.h)
//
// Record (LF lines, fields separated by tabs):
//   start <tab> name <tab> working folder <tab> ORVI_INPUT_SCRIPT or "-" <tab> argument count
//   arg <tab> i <tab> argument          (one line per argument)
//   end <tab> name <tab> code           (before exiting; not written for "kill")
#include <string>
#include <vector>

namespace recorder {

// Runs the recorder; returns its exit code.
int Run(const std::string& programPath, const std::vector<std::string>& arguments);

// The environment name of the program's behaviour setting.
std::string BehaviourVariable(const std::string& programName);

}  // namespace recorder
