/*
 * Reads the count line that begins an FTPdetectinfo file, both to get its number and to tell a
 * detection file from any other.
 */
#include "common/detections/meteor_count_line.h"

#include <cstdio>
#include <fstream>

namespace common::detections {

std::optional<int> ParseMeteorCount(const std::string& line) {
    int count = 0;
    if (std::sscanf(line.c_str(), "Meteor Count = %d", &count) != 1) return std::nullopt;
    return count;
}

// When the line has no '=', npos + 1 wraps to 0, so the whole line is returned.
std::string MeteorCountText(const std::string& line) { return line.substr(line.find('=') + 1); }

bool IsDetectionFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::string first;
    if (!in || !std::getline(in, first)) return false;
    const std::optional<int> count = ParseMeteorCount(first);
    return count && *count >= 0;
}

}  // namespace common::detections
