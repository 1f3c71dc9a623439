/*
 * Maps a configured capture program name to a CaptureProgram, builds that program's command from a
 * NightRun, and turns its exit code into text. CaptureProgramOf normalizes the name before
 * matching, CaptureCommandFor chooses the argument order for each program, and CaptureExitText
 * chooses which station exit table to read.
 */
#include "scheduler/capture_programs.h"

#include <cctype>
#include <sstream>

#include "lib/station/capture_exit_texts.h"
#include "scheduler/time_text.h"

namespace scheduler {
namespace {

// Splits at any whitespace; empty or blank text gives no words, so an empty camera list adds no
// argument.
std::vector<std::string> Words(const std::string& text) {
    std::vector<std::string> words;
    std::istringstream in(text);
    std::string word;
    while (in >> word) words.push_back(word);
    return words;
}

}  // namespace

CaptureProgram CaptureProgramOf(const std::string& configured) {
    std::string key;
    // Only spaces are removed, not tabs; the letters are lowercased.
    for (char c : configured) {
        if (c != ' ') key += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    // One ".exe" suffix is stripped after lowercasing, so "Grab2255.EXE" matches grab2255.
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
    // grabusb and its dry variant take four fixed items; grab2255 inserts the camera list after
    // the flag; grab812 starts with its config file and the flag before the first camera; grab817
    // takes no flag.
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
            // No command at all: both the arguments and the parameters are empty.
            return {};
    }
    CaptureCommand command;
    // The arguments keep each word separate, so a camera list "1 2" becomes two arguments.
    command.arguments = items;
    for (size_t i = 0; i < items.size(); ++i) {
        // Only between grab812's first and second items are there two blanks:
        // "Sensoray812_config.txt  1 ...".
        if (i > 0) command.parameters += program == CaptureProgram::Grab812 && i == 1 ? "  " : " ";
        command.parameters += items[i];
    }
    return command;
}

std::string CaptureExitText(CaptureProgram program, int code) {
    station::CaptureExitTable table;
    switch (program) {
        case CaptureProgram::Grabusb: table = station::CaptureExitTable::Usb; break;
        case CaptureProgram::Grab812:
        case CaptureProgram::Grab817: table = station::CaptureExitTable::Sensoray; break;
        case CaptureProgram::Grab2255: table = station::CaptureExitTable::S2255; break;
        case CaptureProgram::GrabusbDry:
        case CaptureProgram::Unsupported:
        // The dry variant has no table and gives no text.
        default: return "";
    }
    const std::string text = station::CaptureTableText(table, code);
    // A code that the table does not know gives "Error " and the code, for example "Error 5";
    // otherwise NumberedExitText formats the table's text.
    return text.empty() ? "Error " + std::to_string(code) : station::NumberedExitText(table, code, text);
}

}  // namespace scheduler
