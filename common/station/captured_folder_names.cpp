/*
 * Matches folder names against fixed-width patterns in which '#' stands for one ASCII digit, and
 * builds the daily snapshot folder name that IsSnapshotFolderName then recognises. The match is
 * exact in length and case. It checks digits only, not whether they form a real date.
 */
#include "common/station/captured_folder_names.h"

#include <cstdio>

namespace common::station {

bool MatchesNamePattern(const std::string& name, const std::string& pattern) {
    if (name.size() != pattern.size()) return false;
    for (size_t i = 0; i < name.size(); ++i) {
        const bool digit = name[i] >= '0' && name[i] <= '9';
        if (pattern[i] == '#' ? !digit : name[i] != pattern[i]) return false;
    }
    return true;
}

std::string SnapshotFolderName(int year, int month, int day) {
    char name[48];
    std::snprintf(name, sizeof name, "%04d_%02d_%02d_Snapshots", year, month, day);
    return name;
}

bool IsSnapshotFolderName(const std::string& name) { return MatchesNamePattern(name, "####_##_##_Snapshots"); }

}  // namespace common::station
