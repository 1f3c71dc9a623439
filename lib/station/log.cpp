/*
 * Keeps the log file's path in one shared string and writes the log through it. Each write looks
 * up the path ignoring case and checks that its folder exists, then opens, writes and closes the
 * file. The header goes in when the file is created or found missing.
 */
#include "lib/station/log.h"

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "common/text/text_lines.h"
#include "base/listing.h"

namespace station {
namespace {

// A function-local static, so the name starts empty and is shared by every reader and by
// SetLogFileName.
std::string& CurrentLogFileName() {
    static std::string name;
    return name;
}

// The log file's path as it stands on disk, or empty when its folder does not exist.
std::string LogPathOnDisk() {
    const std::string& name = CurrentLogFileName();
    if (name.empty()) return {};
    std::string path = os::PathIgnoringCase(name);
    std::error_code ec;
    std::filesystem::path folder = std::filesystem::path(path).parent_path();
    // A bare file name has an empty parent; "." makes the check look at the current folder.
    if (folder.empty()) folder = ".";
    if (!std::filesystem::is_directory(folder, ec)) return {};
    return path;
}

const char kRule[] = "//----------------------------------------------------------------------------//";

void WriteHeader(const std::string& path) {
    // trunc lets CreateLogFile empty an existing log; binary keeps the "\r\n" line ends as
    // written.
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << kRule << "\r\n"
         << "This Logfile was created on " << DateTimeText(os::LocalTimeNow()) << "\r\n"
         << kRule << "\r\n"
         << "\r\n";
}

}  // namespace

const std::string& LogFileName() { return CurrentLogFileName(); }

void SetLogFileName(const std::string& path) { CurrentLogFileName() = path; }

void CreateLogFile() {
    std::string path = LogPathOnDisk();
    if (!path.empty()) WriteHeader(path);
}

void WriteLogLine(const std::string& message) {
    std::string path = LogPathOnDisk();
    if (path.empty()) return;
    std::error_code ec;
    // A log removed or moved away since it was created gets its header back before the new line.
    if (!std::filesystem::exists(path, ec)) WriteHeader(path);
    std::ofstream file(path, std::ios::binary | std::ios::app);
    file << DateTimeText(os::LocalTimeNow()) << ": " << message << "\r\n";
}

std::string DateTimeText(const os::LocalTime& t) {
    return common::text::Format("%04d/%02d/%02d %02d:%02d:%02d", t.year, t.month, t.day, t.hour, t.minute, t.second);
}

std::string DateTimeNameText(const os::LocalTime& t) {
    // Zero-padded fields with no separators, e.g. 2026/12/14 22:01:12 gives 20261214220112, so
    // such names sort in time order.
    return common::text::Format("%04d%02d%02d%02d%02d%02d", t.year, t.month, t.day, t.hour, t.minute, t.second);
}

}  // namespace station
