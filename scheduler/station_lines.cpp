/*
 * Turns the start-up's raw station lines into values: the camera number of a device line, the
 * blank-separated pieces of a site line and long double decimals. Each one throws
 * std::runtime_error naming the file or the value.
 */
#include "scheduler/station_lines.h"

#include <cstdlib>
#include <stdexcept>

#include "common/station/dongle_device_lines.h"
#include "lib/station/ini_keys.h"

namespace scheduler {

int32_t DeviceLineCamera(const std::string& path, const std::string& ordinal, const std::string& line,
                         std::string* piece) {
    // A missing device line is an unused slot (-99), never the previous line again.
    *piece = "-99";
    if (!line.empty()) {
        const std::optional<std::string> camera = common::station::DeviceLineCameraText(line);
        if (!camera) {
            throw std::runtime_error(path + ": the " + ordinal + " PC assigned device line has no camera: \"" + line +
                                     "\"");
        }
        *piece = *camera;
    }
    // The text found on the line and the -99 default both go through the same whole-number check.
    int64_t camera = 0;
    if (!station::ParseWholeNumber(*piece, camera)) {
        throw std::runtime_error(path + ": the camera of the " + ordinal + " PC assigned device \"" + *piece +
                                 "\" is not a whole number");
    }
    return static_cast<int32_t>(camera);
}

std::vector<std::string> SitePieces(const std::string& line) {
    std::vector<std::string> pieces;
    std::string piece;
    // Example: "  a  b\t" gives "a", "b" and a final empty piece from the trailing tab; an empty
    // or all-blank line gives no pieces.
    size_t i = line.find_first_not_of(" \t");
    if (i == std::string::npos) return pieces;
    bool inBlanks = false;
    for (; i < line.size(); ++i) {
        bool blank = line[i] == ' ' || line[i] == '\t';
        if (blank && !inBlanks) {
            pieces.push_back(piece);
            piece.clear();
        } else if (!blank) {
            piece += line[i];
        }
        inBlanks = blank;
    }
    pieces.push_back(piece);
    return pieces;
}

long double DecimalValue(const std::string& text, const std::string& what) {
    double value = 0.0;
    if (!station::ParseDecimalNumber(text, value)) {
        throw std::runtime_error(what + " \"" + text + "\" is not a decimal number");
    }
    // The text is checked by ParseDecimalNumber but read with strtold, keeping long double
    // precision for the sun formulas.
    return std::strtold(text.c_str(), nullptr);
}

}  // namespace scheduler
