/*
 * Finds the file that a bare program name refers to. It drops any ".exe" ending and refuses names
 * holding a folder. It then tries the station folder, the running program's folder and each PATH
 * folder in turn, and returns the first regular file that is executable.
 */
#include "base/program_lookup.h"

#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "base/files.h"

namespace os {

namespace {

bool Executable(const std::filesystem::path& path) {
    std::error_code ec;
    return std::filesystem::is_regular_file(path, ec) && ::access(path.c_str(), X_OK) == 0;
}

}  // namespace

std::optional<std::string> FindProgram(const std::string& name, const std::string& stationFolder) {
    std::string bare = name;
    // The ending is compared ignoring case, so "Tool.EXE" becomes "Tool". A name that is only
    // ".exe" keeps it.
    if (bare.size() > 4) {
        std::string tail = bare.substr(bare.size() - 4);
        for (char& c : tail) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (tail == ".exe") bare.resize(bare.size() - 4);
    }
    if (bare.empty() || bare == "." || bare == ".." ||
        bare.find_first_of("/\\") != std::string::npos)
        return std::nullopt;
    std::vector<std::string> folders;
    if (!stationFolder.empty()) folders.push_back(stationFolder);
    folders.push_back(ProgramFolder());
    if (const char* path = std::getenv("PATH")) {
        std::string list = path;
        size_t start = 0;
        // Empty PATH entries, from "::" or an edge colon, are skipped rather than read as the
        // current folder.
        while (start <= list.size()) {
            const size_t end = list.find(':', start);
            const std::string folder = list.substr(start, end == std::string::npos ? std::string::npos : end - start);
            if (!folder.empty()) folders.push_back(folder);
            if (end == std::string::npos) break;
            start = end + 1;
        }
    }
    // The first executable wins, so a program in the station folder hides one of the same name on
    // PATH.
    for (const std::string& folder : folders) {
        const std::filesystem::path candidate = std::filesystem::path(folder) / bare;
        if (Executable(candidate)) return candidate.string();
    }
    return std::nullopt;
}

}  // namespace os
