#include "lib/station/capture_exit_texts.h"

#include <algorithm>
#include <array>

#include "common/station/capture_exit_codes.h"

namespace station {
namespace {

// The station's old texts, as the window programs first showed them. The capture programs
// still mean some of them; where the programs share the capture frame, they mean the frame's
// cause instead (see FrameText).
std::string UsbText(int code) {
    switch (code) {
        case 0: return "Normal completion";
        case 10: return "Memory not allocated for working arrays";
        case 11: return "Critical section not initialized";
        case 16: return "Writing FF thread not created";
        case 17: return "Writing FF thread could not begin";
        case 20: return "Detection thread not created";
        case 21: return "Detection thread could not begin";
        case 22: return "Could not open output log file";
        case 23: return "No video Digitizer Device found";
        case 25: return "Unable to set up video device";
        case 27: return "Twilight calculation error for very high latitudes";
        default: return "";
    }
}

std::string SensorayText(int code) {
    if (code == 23 || code == 25) return "";  // the dongle program's own
    return UsbText(code);
}

std::string Sensoray2255Text(int code) {
    static const char* const kOrdinalThreads[] = {"1", "2", "3", "4"};
    if (code == 0) return "Normal completion";
    if (code >= 1 && code <= 4) {
        return std::string("Capture thread ") + kOrdinalThreads[code - 1] + " timed out while trying to write FF file";
    }
    if (code >= 5 && code <= 8) {
        return std::string("Main timed out waiting for capture thread ") + kOrdinalThreads[code - 5] +
               " to finish frame";
    }
    if (code >= 9 && code <= 12) {
        return std::string("Main timed out waiting for capture thread ") + kOrdinalThreads[code - 9] +
               " to fully wrap up";
    }
    if (code >= 13 && code <= 16) {
        return std::string("Main timed out waiting for writing thread ") + kOrdinalThreads[code - 13] +
               " to fully wrap up";
    }
    switch (code) {
        case 17: return "Main timed out waiting for process thread to fully wrap up";
        case 18: return "Memory not allocated for working arrays";
        case 19: return "Critical sections not initialized";
        case 35: return "Writing 5 thread could not begin";  // as the station's table has it
        case 36: return "Process thread not created";
        case 37: return "Process thread could not begin";
        case 38: return "Could not open output log file";
        case 39: return "No video capture devices (Sensoray 2255) found";
        case 40: return "Video device number exceeds 2255 device count minus one";
        case 45: return "Twilight calculation error for very high latitudes";
        default: break;
    }
    if (code >= 20 && code <= 34) {
        int pair = (code - 20) / 2;  // 0-3 capture threads, 4-7 writing threads
        std::string thread = pair < 4 ? "Capture " + std::to_string(pair + 1) : "Writing " + std::to_string(pair - 3);
        return thread + ((code - 20) % 2 == 0 ? " thread not created" : " thread could not begin");
    }
    if (code >= 41 && code <= 44) return "Unable to set up video capture channel " + std::to_string(code - 41);
    return "";
}

// The old texts that a table's programs still mean, among the codes the capture frame owns: the
// dongle and Sensoray 812/817 programs' 10 and 22 are their memory and log-file failures, the
// 2255 program's 18 and 19 its memory and lock failures. The frame's other codes mean what the
// frame says: grab2255's 1, say, is a settings or FF file write error, no capture thread's
// time-out; 76 is the stop by a signal, which no old table knew.
bool OldTextHolds(CaptureExitTable table, int code) {
    static constexpr std::array<int, 3> k2255{0, 18, 19}, kOthers{0, 10, 22};
    const std::array<int, 3>& holds = table == CaptureExitTable::S2255 ? k2255 : kOthers;
    return std::find(holds.begin(), holds.end(), code) != holds.end();
}

// The capture frame's text of a code, or empty for a code the frame does not own.
std::string FrameText(int code) { return common::station::ExitCodeText(code); }

std::string OldText(CaptureExitTable table, int code) {
    switch (table) {
        case CaptureExitTable::Usb: return UsbText(code);
        case CaptureExitTable::Sensoray: return SensorayText(code);
        case CaptureExitTable::S2255: return Sensoray2255Text(code);
    }
    return "";
}

}  // namespace

std::string CaptureTableText(CaptureExitTable table, int code) {
    const std::string frame = FrameText(code);
    if (!frame.empty() && !OldTextHolds(table, code)) return frame;
    return OldText(table, code);
}

std::string NumberedExitText(CaptureExitTable table, int code, const std::string& text) {
    const bool blank = table == CaptureExitTable::Usb || code < 10;
    return "Error" + std::string(blank ? " " : "") + std::to_string(code) + " - " + text;
}

}  // namespace station
