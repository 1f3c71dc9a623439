/*
 * Test helpers. TempFolder returns an empty folder whose name holds the given name and the process
 * id. ReadAll returns a file's bytes unchanged. Lines splits a file into lines without their CR LF
 * endings.
 */
#pragma once
// Small helpers shared by the capture tests: temporary folders and whole-file reads.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace capture_test {

inline std::filesystem::path TempFolder(const std::string& name) {
    auto dir = std::filesystem::temp_directory_path() /
               ("orvi_capture_" + name + "_" + std::to_string(getpid()));
    // Anything left by an earlier run under the same name and process id is removed first.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

inline std::string ReadAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    // A file that cannot be opened gives an empty string.
    return text.str();
}

inline std::vector<std::string> Lines(const std::filesystem::path& path) {
    std::vector<std::string> lines;
    std::ifstream in(path, std::ios::binary);
    for (std::string line; std::getline(in, line);) {
        // Only one trailing CR goes, so "a\r\nb\r\n" gives {"a", "b"}.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}



}  // namespace capture_test
