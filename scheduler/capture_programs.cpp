#include "scheduler/capture_programs.h"

#include <cctype>
#include <sstream>

#include "lib/capture/exit_codes.h"
#include "scheduler/time_text.h"

namespace scheduler {
namespace {

std::vector<std::string> Words(const std::string& text) {
    std::vector<std::string> words;
    std::istringstream in(text);
    std::string word;
    while (in >> word) words.push_back(word);
    return words;
}

// The codes of the capture frame that every program's table shows in its own style.
bool FrameCode(int code) { return (code >= 70 && code <= 75) || code == 79; }

// "Error 5 - ..." (a blank) or "Error10 - ..." (none), as each table writes it.
std::string Numbered(int code, bool blank, const std::string& text) {
    return "Error" + std::string(blank ? " " : "") + std::to_string(code) + " - " + text;
}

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

std::string Sensoray812Text(int code) {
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

}  // namespace

CaptureProgram CaptureProgramOf(const std::string& configured) {
    std::string key;
    for (char c : configured) {
        if (c != ' ') key += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    if (key.size() >= 4 && key.compare(key.size() - 4, 4, ".exe") == 0) key.resize(key.size() - 4);
    if (key == "grabusb") return CaptureProgram::Grabusb;
    if (key == "grabusb_dry") return CaptureProgram::GrabusbDry;
    if (key == "grab2255") return CaptureProgram::Grab2255;
    if (key == "grab812") return CaptureProgram::Grab812;
    if (key == "grab817") return CaptureProgram::Grab817;
    return CaptureProgram::Unsupported;
}

std::string CaptureProgramName(CaptureProgram program) {
    switch (program) {
        case CaptureProgram::Grabusb: return "grabusb";
        case CaptureProgram::GrabusbDry: return "grabusb_dry";
        case CaptureProgram::Grab2255: return "grab2255";
        case CaptureProgram::Grab812: return "grab812";
        case CaptureProgram::Grab817: return "grab817";
        case CaptureProgram::Unsupported: break;
    }
    return "";
}

CaptureCommand CaptureCommandFor(CaptureProgram program, const NightRun& night) {
    std::string flag = std::to_string(night.archiveFlag);
    std::string processes = std::to_string(night.processes);
    std::string angle = RealText(night.sunAngle);
    std::vector<std::string> items;
    auto add = [&](const std::vector<std::string>& words) { items.insert(items.end(), words.begin(), words.end()); };
    std::string parameters;
    switch (program) {
        case CaptureProgram::Grabusb:
        case CaptureProgram::GrabusbDry:
            add({flag, processes, angle, night.baseFolder});
            break;
        case CaptureProgram::Grab2255:
            add({flag});
            add(Words(night.cameraList));
            add({processes, angle, night.baseFolder});
            break;
        case CaptureProgram::Grab812:
            add({"Sensoray812_config.txt", flag});
            add(Words(night.firstCamera));
            add({processes, angle, night.baseFolder});
            break;
        case CaptureProgram::Grab817:
            add(Words(night.firstCamera));
            add({processes, angle, night.baseFolder});
            break;
        case CaptureProgram::Unsupported:
            return {};
    }
    CaptureCommand command;
    command.arguments = items;
    for (size_t i = 0; i < items.size(); ++i) {
        if (i > 0) command.parameters += program == CaptureProgram::Grab812 && i == 1 ? "  " : " ";
        command.parameters += items[i];
    }
    return command;
}

std::string CaptureExitText(CaptureProgram program, int code) {
    bool frame = FrameCode(code);
    std::string frameText = frame ? capture::ExitCodeText(code) : "";
    switch (program) {
        case CaptureProgram::Grabusb: {
            std::string text = frame ? frameText : UsbText(code);
            return text.empty() ? "Error " + std::to_string(code) : Numbered(code, true, text);
        }
        case CaptureProgram::Grab812:
        case CaptureProgram::Grab817: {
            std::string text = frame ? frameText : Sensoray812Text(code);
            return text.empty() ? "Error " + std::to_string(code) : Numbered(code, code < 10, text);
        }
        case CaptureProgram::Grab2255: {
            std::string text = frame ? frameText : Sensoray2255Text(code);
            return text.empty() ? "Error " + std::to_string(code) : Numbered(code, code < 10, text);
        }
        case CaptureProgram::GrabusbDry:
        case CaptureProgram::Unsupported:
            break;
    }
    return "";
}

}  // namespace scheduler
