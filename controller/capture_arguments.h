#pragma once
// The command lines of the capture and live-view buttons, from the OrviGUI.ini values.
#include <string>

#include "controller/exit_texts.h"

namespace orvigui {

struct CaptureSettings {
    int64_t archiveFlag = 0;
    int64_t processes = 0;
    std::string program;     // as written, blanks removed
    std::string cameraList;  // as cut from the line
    std::string firstCamera; // as cut from the line
};

// The capture program's argument string (words joined by one blank; the base folder, a path,
// last): empty for a program the button does not know.
std::string CaptureArguments(const CaptureSettings& settings, const std::string& duration,
                             const std::string& baseFolder);

// The live viewer of a capture program and its argument string.
struct Viewer {
    std::string program;
    std::string arguments;
};
Viewer ViewerOf(const std::string& captureProgram);

// The base folder of the capture programs: the station folder less its last five characters
// (the separator and "ORVI").
std::string BaseFolder(const std::string& stationFolder);

}  // namespace orvigui
