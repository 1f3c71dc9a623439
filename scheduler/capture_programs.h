#pragma once
// The capture programs the night run starts: which one `CaptureProgram=` names, its argument
// vector made from the night's settings, and the text of its exit code.
//
// A name is compared with its blanks removed, ignoring case and a trailing ".exe", so
// "grab2255.exe" from an older station and "grab2255" select the same program. Only the five
// programs below are started; any other name (a path among them) starts nothing.
#include <string>
#include <vector>

#include "scheduler/state.h"

namespace scheduler {

enum class CaptureProgram { Unsupported, Grabusb, GrabusbDry, Grab2255, Grab812, Grab817 };

// The program a `CaptureProgram=` value names.
CaptureProgram CaptureProgramOf(const std::string& configured);

// The bare program name started for it ("grab2255"); empty for Unsupported.
std::string CaptureProgramName(CaptureProgram program);

// The command of a night's capture: the argument vector and the parameter string the log shows
// (items separated by one blank; grab812's starts with "Sensoray812_config.txt  ").
struct CaptureCommand {
    std::vector<std::string> arguments;
    std::string parameters;
};

// The command for the program from the night's settings: archive flag, camera list, first
// camera, processes, the sun angle (with "." and no trailing zeros) and the base folder, as
// each program takes them. Unsupported: empty.
CaptureCommand CaptureCommandFor(CaptureProgram program, const NightRun& night);

// The text shown after "Capturing terminated : " for the program's exit code: the program's
// own table, extended with the capture frame's early ends and refusals (70-75, 79) in the
// table's style; "Error " and the code for other codes; nothing for grabusb_dry and an
// unsupported name.
std::string CaptureExitText(CaptureProgram program, int code);

}  // namespace scheduler
