#pragma once
// The night's detection files that programs leave in a session folder: every
// "FTPdetectinfo_*.txt" that is neither a capture's subset file nor platesky's copy, by name,
// with its size and time of change, so that what a program wrote is told by what changed.
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>

namespace scheduler {

struct FileStamp {
    uintmax_t size = 0;
    std::filesystem::file_time_type changed{};
    bool operator==(const FileStamp&) const = default;
};

// The stamp of one file (a missing file: the zero stamp).
FileStamp StampOf(const std::string& path);

// folder ends with '/'.
std::map<std::string, FileStamp> NightFilesIn(const std::string& folder);

// The files of `now` that are new or changed against `before`, by name.
std::map<std::string, FileStamp> ChangedSince(const std::map<std::string, FileStamp>& before,
                                              const std::map<std::string, FileStamp>& now);

}  // namespace scheduler
