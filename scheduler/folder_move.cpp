/*
 * Moves a folder tree. MoveFolderTree first tries one rename of the whole folder. Otherwise
 * MoveContent renames or copies each entry, removes a source only once its copy is in place, and
 * recurses into subfolders. Both share one failure string that keeps only the first failure. The
 * move counts as done only when the source no longer exists.
 */
#include "scheduler/folder_move.h"

#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace scheduler {
namespace {

void Note(std::string& first, const std::string& what, const fs::path& path, const std::error_code& ec) {
    if (first.empty()) first = what + " " + path.string() + ": " + ec.message();
}

// Moves the content of `from` into the folder `to` entry by entry; removes each folder that it
// emptied. Failures are noted and the rest goes on.
void MoveContent(const fs::path& from, const fs::path& to, std::string& failure) {
    std::error_code ec;
    fs::create_directories(to, ec);
    // The result is checked after creating, since the name may already be taken by a file, which
    // create_directories does not turn into a folder.
    if (!fs::is_directory(to, ec)) {
        Note(failure, "cannot make the folder", to, ec);
        return;
    }
    for (fs::directory_iterator it(from, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::path source = it->path();
        const fs::path target = to / source.filename();
        std::error_code step;
        // symlink_status does not follow links, so a link to a folder is moved as a link and not
        // merged as a folder.
        const fs::file_status status = fs::symlink_status(source, step);
        if (fs::is_directory(status)) {
            // A folder that a rename can take whole goes at once.
            if (!fs::exists(fs::symlink_status(target, step))) {
                fs::rename(source, target, step);
                if (!step) continue;
                step.clear();
            }
            // Merges into the folder already at the target, or copies entry by entry when the
            // whole rename failed.
            MoveContent(source, target, failure);
            continue;
        }
        fs::rename(source, target, step);
        if (!step) continue;
        step.clear();
        if (fs::is_symlink(status)) {
            // copy_symlink does not replace an existing entry, so the target is cleared first.
            fs::remove(target, step);
            fs::copy_symlink(source, target, step);
        } else {
            fs::copy_file(source, target, fs::copy_options::overwrite_existing, step);
        }
        if (step) {
            // Not arrived: it stays at the source. A partial copy is not left at the target.
            Note(failure, "cannot copy", source, step);
            std::error_code ignored;
            if (!fs::is_symlink(status)) fs::remove(target, ignored);
            continue;
        }
        fs::remove(source, step);
        if (step) Note(failure, "cannot remove", source, step);
    }
    if (ec) Note(failure, "cannot list", from, ec);
    std::error_code removal;
    // Only an emptied folder is removed, so folders that still hold unmoved files stay.
    if (fs::is_empty(from, removal) && !removal) fs::remove(from, removal);
}

}  // namespace

bool MoveFolderTree(const std::string& source, const std::string& target, std::string* error) {
    fs::path from(source), to(target);
    if (from.filename().empty()) from = from.parent_path();
    if (to.filename().empty()) to = to.parent_path();
    std::error_code ec;
    if (!fs::is_directory(fs::symlink_status(from, ec))) {
        if (error != nullptr) *error = "there is no folder " + from.string();
        return false;
    }
    if (to.has_parent_path()) fs::create_directories(to.parent_path(), ec);
    std::string failure;
    // The fast path is one rename when nothing is at the target. It fails across file systems, and
    // then the copy below takes over.
    if (!fs::exists(fs::symlink_status(to, ec))) {
        fs::rename(from, to, ec);
        if (!ec) return true;
    }
    MoveContent(from, to, failure);
    const bool gone = !fs::exists(fs::symlink_status(from, ec));
    if (!gone && failure.empty()) failure = "the folder " + from.string() + " is still there";
    if (!gone && error != nullptr) *error = failure;
    return gone;
}

}  // namespace scheduler
