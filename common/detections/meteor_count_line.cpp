#include "common/detections/meteor_count_line.h"

#include <cstdio>

namespace common::detections {

std::optional<int> ParseMeteorCount(const std::string& line) {
    int count = 0;
    if (std::sscanf(line.c_str(), "Meteor Count = %d", &count) != 1) return std::nullopt;
    return count;
}

std::string MeteorCountText(const std::string& line) { return line.substr(line.find('=') + 1); }

}  // namespace common::detections
