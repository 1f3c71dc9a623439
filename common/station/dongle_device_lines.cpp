/*
 * Builds the text that marks a DonglesConfig.txt device line, and takes the camera text out of
 * such a line by splitting it at every comma, including any commas in the label. Only spaces are
 * removed from the fifth piece, so other blanks stay in, and an empty piece gives an empty string
 * rather than nothing.
 */
#include "common/station/dongle_device_lines.h"

#include <vector>

namespace common::station {

std::string DeviceLineKey(const std::string& ordinal) { return ordinal + " PC assigned device"; }

std::optional<std::string> DeviceLineCameraText(const std::string& line) {
    std::vector<std::string> pieces;
    size_t start = 0;
    for (size_t comma; (comma = line.find(',', start)) != std::string::npos; start = comma + 1) {
        pieces.push_back(line.substr(start, comma - start));
    }
    pieces.push_back(line.substr(start));
    if (pieces.size() < 5) return std::nullopt;
    std::string camera;
    for (char c : pieces[4]) {
        if (c != ' ') camera += c;
    }
    return camera;
}

}  // namespace common::station
