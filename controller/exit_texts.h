#pragma once
// The texts with which the controller reports the exit codes of the capture programs, from the
// tables it shares with the scheduler (lib/station/capture_exit_texts.h; the batch detector's are
// in lib/station/detector_exit_texts.h).
#include <string>

namespace orvigui {

// The capture programs the capture button knows, by bare name.
enum class CaptureKind { Usb, S2255, S812, S817, Other };

// The kind of a capture program named as OrviGUI.ini names it: ".exe" dropped, so "grab2255",
// "grab2255.exe" and (with its blank removed) "grab 812.exe" are known.
CaptureKind CaptureKindOf(const std::string& program);

// The text appended to "Capturing terminated : " for a known program's exit code: the program's
// own table, else the capture frame's text of the code, else "Error " + code. Empty for an
// unknown program.
std::string CaptureExitText(CaptureKind kind, int code);

}  // namespace orvigui
