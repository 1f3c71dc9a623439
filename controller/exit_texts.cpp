/*
 * Turns a capture program's name into a kind, and a kind plus exit code into report text.
 * CaptureKindOf gives the kind, TableOf picks that kind's shared table, and CaptureExitText looks
 * the code up in the table, then in the capture frame's texts, then falls back to "Error <code>".
 */
#include "controller/exit_texts.h"

#include <algorithm>
#include <cctype>
#include <optional>

#include "common/station/capture_exit_codes.h"
#include "lib/station/capture_exit_texts.h"

namespace orvigui {
namespace {

// The shared table a program's codes are looked up in.
std::optional<station::CaptureExitTable> TableOf(CaptureKind kind) {
    // S812 and S817 share the Sensoray table. Other has no table, so it gets no exit text.
    switch (kind) {
        case CaptureKind::Usb: return station::CaptureExitTable::Usb;
        case CaptureKind::S812:
        case CaptureKind::S817: return station::CaptureExitTable::Sensoray;
        case CaptureKind::S2255: return station::CaptureExitTable::S2255;
        case CaptureKind::Other: break;
    }
    return std::nullopt;
}

}  // namespace

CaptureKind CaptureKindOf(const std::string& program) {
    std::string bare = program;
    std::string lower = bare;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    // The suffix check ignores case but the name comparisons below do not. For example,
    // "grab2255.EXE" becomes "grab2255" and matches, while "Grab2255.exe" gives Other.
    if (lower.size() >= 4 && lower.compare(lower.size() - 4, 4, ".exe") == 0) bare.resize(bare.size() - 4);
    if (bare == "grabusb") return CaptureKind::Usb;
    if (bare == "grab2255") return CaptureKind::S2255;
    if (bare == "grab812") return CaptureKind::S812;
    if (bare == "grab817") return CaptureKind::S817;
    return CaptureKind::Other;
}

std::string CaptureExitText(CaptureKind kind, int code) {
    const std::optional<station::CaptureExitTable> table = TableOf(kind);
    if (!table) return "";
    // The dongle program's code 25 has no text of the controller's own.
    std::string text = kind == CaptureKind::Usb && code == 25 ? "" : station::CaptureTableText(*table, code);
    if (!text.empty()) return station::NumberedExitText(*table, code, text);
    // When the table has no text for the code, the capture frame's generic text is used. Only if
    // that is empty too does the caller get "Error 7" for code 7.
    std::string frame = common::station::ExitCodeText(code);
    if (!frame.empty()) return frame;
    return "Error " + std::to_string(code);
}

}  // namespace orvigui
