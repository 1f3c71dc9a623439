#include "confirmation/trackvet/earlier_review.h"

#include <filesystem>
#include <vector>

#include "base/files.h"
#include "base/listing.h"

namespace trackvet {

namespace fs = std::filesystem;

namespace {

// What a review leaves at the top of the confirmed folder, and what the packaging takes from
// there: the confirmed and rejected files, the notes, the association list, the FF copies and
// the thumbnail sheets made of them.
const char* const kReviewFiles[] = {"FTPdetectinfo*.txt", "FTPrejectinfo*.txt", "User_Notables*.txt",
                                    "RadiantAssoc.txt",   "FF*.bin",            "*.bmp"};

bool SameFile(const std::string& a, const std::string& b) {
    std::error_code ec;
    return fs::equivalent(a, b, ec) && !ec;
}

// The files to move, as (from, to below the aside folder) pairs.
std::vector<std::pair<std::string, std::string>> EarlierFiles(const SessionPaths& paths,
                                                              const std::string& detectionPath) {
    std::vector<std::pair<std::string, std::string>> files;
    for (const char* mask : kReviewFiles) {
        for (const os::FolderEntry& entry : os::ListFolder(paths.confirmedFolder, mask, os::ListWhat::Files)) {
            const std::string from = paths.confirmedFolder + entry.name;
            if (!SameFile(from, detectionPath)) files.emplace_back(from, entry.name);
        }
    }
    for (const os::FolderEntry& entry : os::ListFolder(paths.jpegFolder, "*", os::ListWhat::Files))
        files.emplace_back(paths.jpegFolder + entry.name, "JPEGs/" + entry.name);
    return files;
}

// A new folder for the earlier review; empty with the reason in *error when none can be made.
std::string NewAsideFolder(const SessionPaths& paths, const std::string& stamp, std::string* error) {
    const std::string base = paths.confirmedFolder + kEarlierReviewPrefix + stamp;
    for (int n = 1; n < 1000; ++n) {
        const std::string folder = n == 1 ? base : base + "_" + std::to_string(n);
        std::error_code ec;
        if (fs::create_directory(folder, ec)) return folder + "/";
        if (ec) {
            *error = "cannot make the folder " + folder + ": " + ec.message();
            return "";
        }
    }
    *error = "every folder name " + base + "_<n> is taken";
    return "";
}

}  // namespace

bool SetEarlierReviewAside(const SessionPaths& paths, const std::string& detectionPath, const std::string& stamp,
                           std::string* aside, std::string* error) {
    aside->clear();
    const std::vector<std::pair<std::string, std::string>> files = EarlierFiles(paths, detectionPath);
    if (files.empty()) return true;
    const std::string folder = NewAsideFolder(paths, stamp, error);
    if (folder.empty()) return false;
    *aside = folder;
    for (const auto& [from, below] : files) {
        const std::string to = folder + below;
        std::string why;
        if (!os::MakeFolders(fs::path(to).parent_path().string(), &why) || !os::RenameFileNoReplace(from, to, &why)) {
            *error = "cannot move " + from + " to " + to + ": " + why;
            return false;
        }
    }
    return true;
}

}  // namespace trackvet
