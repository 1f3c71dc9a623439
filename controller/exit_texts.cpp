#include "controller/exit_texts.h"

#include <algorithm>
#include <cctype>

#include "lib/capture/exit_codes.h"

namespace orvigui {
namespace {

// grabusb, then grab812 and grab817 (codes 0 to 27 looked up).
const char* UsbText(int code) {
    switch (code) {
        case 0: return "Error 0 - Normal completion";
        case 10: return "Error 10 - Memory not allocated for working arrays";
        case 11: return "Error 11 - Critical section not initialized";
        case 16: return "Error 16 - Writing FF thread not created";
        case 17: return "Error 17 - Writing FF thread could not begin";
        case 20: return "Error 20 - Detection thread not created";
        case 21: return "Error 21 - Detection thread could not begin";
        case 22: return "Error 22 - Could not open output log file";
        case 23: return "Error 23 - No video Digitizer Device found";
        case 27: return "Error 27 - Twilight calculation error for very high latitudes";
        default: return nullptr;
    }
}

const char* SensorayText(int code) {
    switch (code) {
        case 0: return "Error 0 - Normal completion";
        case 10: return "Error10 - Memory not allocated for working arrays";
        case 11: return "Error11 - Critical section not initialized";
        case 16: return "Error16 - Writing FF thread not created";
        case 17: return "Error17 - Writing FF thread could not begin";
        case 20: return "Error20 - Detection thread not created";
        case 21: return "Error21 - Detection thread could not begin";
        case 22: return "Error22 - Could not open output log file";
        case 27: return "Error27 - Twilight calculation error for very high latitudes";
        default: return nullptr;
    }
}

// grab2255: codes 0 to 45, each with a text.
const char* const k2255Texts[] = {
    "Error 0 - Normal completion",
    "Error 1 - Capture thread 1 timed out while trying to write FF file",
    "Error 2 - Capture thread 2 timed out while trying to write FF file",
    "Error 3 - Capture thread 3 timed out while trying to write FF file",
    "Error 4 - Capture thread 4 timed out while trying to write FF file",
    "Error 5 - Main timed out waiting for capture thread 1 to finish frame",
    "Error 6 - Main timed out waiting for capture thread 2 to finish frame",
    "Error 7 - Main timed out waiting for capture thread 3 to finish frame",
    "Error 8 - Main timed out waiting for capture thread 4 to finish frame",
    "Error 9 - Main timed out waiting for capture thread 1 to fully wrap up",
    "Error10 - Main timed out waiting for capture thread 2 to fully wrap up",
    "Error11 - Main timed out waiting for capture thread 3 to fully wrap up",
    "Error12 - Main timed out waiting for capture thread 4 to fully wrap up",
    "Error13 - Main timed out waiting for writing thread 1 to fully wrap up",
    "Error14 - Main timed out waiting for writing thread 2 to fully wrap up",
    "Error15 - Main timed out waiting for writing thread 3 to fully wrap up",
    "Error16 - Main timed out waiting for writing thread 4 to fully wrap up",
    "Error17 - Main timed out waiting for process thread to fully wrap up",
    "Error18 - Memory not allocated for working arrays",
    "Error19 - Critical sections not initialized",
    "Error20 - Capture 1 thread not created",
    "Error21 - Capture 1 thread could not begin",
    "Error22 - Capture 2 thread not created",
    "Error23 - Capture 2 thread could not begin",
    "Error24 - Capture 3 thread not created",
    "Error25 - Capture 3 thread could not begin",
    "Error26 - Capture 4 thread not created",
    "Error27 - Capture 4 thread could not begin",
    "Error28 - Writing 1 thread not created",
    "Error29 - Writing 1 thread could not begin",
    "Error30 - Writing 2 thread not created",
    "Error31 - Writing 2 thread could not begin",
    "Error32 - Writing 3 thread not created",
    "Error33 - Writing 3 thread could not begin",
    "Error34 - Writing 4 thread not created",
    "Error35 - Writing 5 thread could not begin",
    "Error36 - Process thread not created",
    "Error37 - Process thread could not begin",
    "Error38 - Could not open output log file",
    "Error39 - No video capture devices (Sensoray 2255) found",
    "Error40 - Video device number exceeds 2255 device count minus one",
    "Error41 - Unable to set up video capture channel 0",
    "Error42 - Unable to set up video capture channel 1",
    "Error43 - Unable to set up video capture channel 2",
    "Error44 - Unable to set up video capture channel 3",
    "Error45 - Twilight calculation error for very high latitudes",
};

}  // namespace

CaptureKind CaptureKindOf(const std::string& program) {
    std::string bare = program;
    std::string lower = bare;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    if (lower.size() >= 4 && lower.compare(lower.size() - 4, 4, ".exe") == 0) bare.resize(bare.size() - 4);
    if (bare == "grabusb") return CaptureKind::Usb;
    if (bare == "grab2255") return CaptureKind::S2255;
    if (bare == "grab812") return CaptureKind::S812;
    if (bare == "grab817") return CaptureKind::S817;
    return CaptureKind::Other;
}

std::string CaptureExitText(CaptureKind kind, int code) {
    const char* text = nullptr;
    switch (kind) {
        case CaptureKind::Usb: text = UsbText(code); break;
        case CaptureKind::S812:
        case CaptureKind::S817: text = SensorayText(code); break;
        case CaptureKind::S2255:
            if (code >= 0 && code < static_cast<int>(std::size(k2255Texts))) text = k2255Texts[code];
            break;
        case CaptureKind::Other: return "";
    }
    if (text != nullptr) return text;
    std::string frame = capture::ExitCodeText(code);
    if (!frame.empty()) return frame;
    return "Error " + std::to_string(code);
}

}  // namespace orvigui
