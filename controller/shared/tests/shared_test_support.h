/*
 * Gives each test its own scratch folder and two whole-file helpers that work on raw bytes. The
 * folder name joins the given name, the process id and a per-process counter. The constructor
 * empties and creates the folder. The destructor restores owner access, removes the folder with
 * everything in it, and resets the log file name to an empty one.
 */
#pragma once
// Temporary folders and small file helpers for the shared routines' tests.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "controller/shared/log.h"

namespace controller::testing {

class TempFolder {
public:
    explicit TempFolder(const std::string& name) {
        // With the process id, this counter keeps two folders of the same name in one process
        // apart: the first gets "_1", the next "_2".
        static int serial = 0;
        path_ = std::filesystem::temp_directory_path() /
                ("orvi_ctl_" + name + "_" + std::to_string(getpid()) + "_" + std::to_string(++serial));
        // Anything left at this path is cleared, so each test starts from an empty folder.
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
    }
    ~TempFolder() {
        std::error_code ec;
        // Restoring owner rights lets remove_all delete a folder a test made read-only; the
        // error_code overloads keep the destructor from throwing.
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
        std::filesystem::remove_all(path_, ec);
        SetLogFileName("");
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::string str() const { return path_.string(); }

private:
    std::filesystem::path path_;
};

inline void WriteFile(const std::filesystem::path& path, const std::string& text) {
    // Missing parent folders are made, so a test can write "a/b/c.txt" in one call.
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out << text;
}

inline std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    // A file that cannot be opened gives no characters here, so the result is an empty string.
    text << in.rdbuf();
    return text.str();
}

}  // namespace controller::testing
