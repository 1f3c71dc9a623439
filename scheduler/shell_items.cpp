#include "scheduler/shell_items.h"

#include <filesystem>
#include <stdexcept>
#include <system_error>

#include "base/files.h"
#include "scheduler/folder_move.h"

namespace fs = std::filesystem;

namespace scheduler {
namespace {

[[noreturn]] void Raise(const std::string& what, const std::string& source,
                        const std::string& target, const std::error_code& ec) {
    throw std::runtime_error(what + " " + source + " to " + target + " failed: " + ec.message());
}

// The full target path: the folder made when missing, the source's own name when none given.
fs::path PrepareTarget(const fs::path& source, const std::string& targetPath, const char* what) {
    std::error_code ec;
    if (!fs::exists(fs::symlink_status(source, ec)))
        throw std::runtime_error(std::string(what) + " " + source.string() + " failed: it does not exist");
    std::string folderText = targetPath, name;
    size_t slash = targetPath.find_last_of("/\\");
    if (slash != std::string::npos) {
        folderText = targetPath.substr(0, slash + 1);
        name = targetPath.substr(slash + 1);
    } else {
        folderText.clear();
        name = targetPath;
    }
    fs::path source_name = source.filename().empty() ? source.parent_path().filename() : source.filename();
    if (name.empty()) name = source_name.string();
    fs::path folder = folderText.empty() ? fs::path(".") : fs::path(folderText);
    if (!fs::is_directory(folder, ec)) {
        fs::create_directories(folder, ec);
        if (ec) Raise(what, source.string(), targetPath, ec);
    }
    return folder / name;
}

// Copies a file or a folder; empty when done, else why not. A file that cannot be copied whole
// (a full disk) leaves nothing under its name: a partial copy would pass for the file.
std::string CopyItem(const fs::path& source, const fs::path& target) {
    std::error_code ec;
    if (fs::is_directory(source, ec)) {
        fs::create_directories(target, ec);
        if (!ec) fs::copy(source, target, fs::copy_options::recursive | fs::copy_options::overwrite_existing, ec);
        return ec ? ec.message() : std::string();
    }
    std::string why;
    if (os::CopyFile(source.string(), target.string(), &why)) return {};
    os::RemoveFile(target.string());
    return why.empty() ? std::string("the copy is not whole") : why;
}

}  // namespace

bool ShellCopyItem(const std::string& source, const std::string& targetPath) {
    fs::path from(source);
    fs::path to = PrepareTarget(from, targetPath, "Copy");
    const std::string why = CopyItem(from, to);
    if (!why.empty()) throw std::runtime_error("Copy " + source + " to " + to.string() + " failed: " + why);
    return true;
}

bool ShellMoveItem(const std::string& source, const std::string& targetPath) {
    fs::path from(source);
    fs::path to = PrepareTarget(from, targetPath, "Move");
    std::error_code ec;
    bool folderOntoFolder = fs::is_directory(from, ec) && fs::is_directory(to, ec);
    if (!folderOntoFolder) {
        fs::rename(from, to, ec);
        if (!ec) return true;
        if (ec != std::errc::cross_device_link) Raise("Move", source, to.string(), ec);
    }
    // Across file systems, or into an existing folder of the same name: copy, then remove only
    // what arrived.
    ec.clear();
    if (fs::is_directory(from, ec)) {
        std::string why;
        if (!MoveFolderTree(from.string(), to.string(), &why))
            throw std::runtime_error("Move " + source + " to " + to.string() + " failed: " + why);
        return true;
    }
    if (const std::string why = CopyItem(from, to); !why.empty())
        throw std::runtime_error("Move " + source + " to " + to.string() + " failed: " + why);
    fs::remove(from, ec);
    if (ec) Raise("Move", source, to.string(), ec);
    return true;
}

}  // namespace scheduler
