/*
 * Builds the capture and live-view command lines from CaptureKindOf the program name.
 * CaptureArguments joins the ini values in the order each kind of program takes them, ViewerOf
 * picks the matching viewer, and BaseFolder derives the folder that is passed last.
 */
#include "controller/capture_arguments.h"

namespace orvigui {

std::string CaptureArguments(const CaptureSettings& s, const std::string& duration, const std::string& baseFolder) {
    const std::string flag = std::to_string(s.archiveFlag), processes = std::to_string(s.processes);
    // Every known kind ends with the base folder, and the caller relies on that when it splits the
    // string; Other yields empty text, which the caller treats as an unsupported program.
    switch (CaptureKindOf(s.program)) {
        case CaptureKind::Usb: return flag + " " + processes + " " + duration + " " + baseFolder;
        case CaptureKind::S2255: return flag + " " + s.cameraList + " " + processes + " " + duration + " " + baseFolder;
        case CaptureKind::S812:
            return "Sensoray812_config.txt  " + flag + " " + s.firstCamera + " " + processes + " " + duration + " " +
                   baseFolder;
        case CaptureKind::S817: return s.firstCamera + " " + processes + " " + duration + " " + baseFolder;
        case CaptureKind::Other: return "";
    }
    return "";
}

Viewer ViewerOf(const std::string& captureProgram) {
    switch (CaptureKindOf(captureProgram)) {
        case CaptureKind::Usb: return {"scopeusb.exe", ""};
        case CaptureKind::S2255: return {"scope2255.exe", ""};
        case CaptureKind::S812: return {"scope812.exe", "Sensoray812_config.txt"};
        case CaptureKind::S817: return {"scope817.exe", ""};
        case CaptureKind::Other: return {captureProgram, ""};
    }
    return {captureProgram, ""};
}

std::string BaseFolder(const std::string& stationFolder) {
    std::string station = stationFolder;
    while (station.size() > 1 && station.back() == '/') station.pop_back();
    // For "C:/x/ORVI/" the trailing slash is dropped and then five characters, giving "C:/x"; a
    // folder of five characters or fewer yields empty text.
    return station.size() > 5 ? station.substr(0, station.size() - 5) : std::string();
}

}  // namespace orvigui
