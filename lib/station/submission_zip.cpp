#include "lib/station/submission_zip.h"

#include <cctype>

#include "lib/station/log.h"
#include "base/files.h"
#include "base/listing.h"

namespace station {
namespace {

bool AllOf(const std::string& text, int (*kind)(int)) {
    if (text.empty()) return false;
    for (char c : text) {
        if (!kind(static_cast<unsigned char>(c))) return false;
    }
    return true;
}

// libzip writes a zip under its name followed by "." and six letters or digits, beside it, and
// renames it into place only when whole: a program killed meanwhile leaves that file for ever.
// The unfinished zips of a submission are those of its zips' names, <submission>_<serial>.zip.
bool IsUnfinishedZipOf(const std::string& name, const std::string& submission) {
    const std::string prefix = submission + "_";
    if (name.compare(0, prefix.size(), prefix) != 0) return false;
    const size_t zip = name.find(".zip.", prefix.size());
    return zip != std::string::npos && AllOf(name.substr(prefix.size(), zip - prefix.size()), std::isdigit) &&
           name.size() == zip + 5 + 6 && AllOf(name.substr(zip + 5), std::isalnum);
}

// Removes the unfinished zips an earlier, cut zip of the same submission left beside zipPath.
void RemoveUnfinishedZips(const std::string& zipPath) {
    const size_t slash = zipPath.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "./" : zipPath.substr(0, slash + 1);
    std::string submission = zipPath.substr(slash == std::string::npos ? 0 : slash + 1);
    submission = submission.substr(0, submission.rfind('_'));
    for (const os::FolderEntry& entry : os::ListFolder(folder, submission + "_*.zip.*", os::ListWhat::Files)) {
        if (!IsUnfinishedZipOf(entry.name, submission)) continue;
        if (os::RemoveFile(folder + entry.name)) {
            WriteLogLine("Unfinished zip of a cut run removed : " + folder + entry.name);
        }
    }
}

}  // namespace

bool ZipSubmission(const std::string& zipPath, const std::string& ftpFolder, std::string* error,
                   const zipfile::Progress& progress) {
    WriteLogLine("Zip.fileName : " + zipPath);
    zipfile::ZipWriter zip;
    zip.SetProgress(progress);
    std::string why;
    if (!os::FolderExists(ftpFolder)) {
        // No submission to send: an empty zip would be uploaded and "verified" as if it were one.
        why = "there is no folder " + ftpFolder;
    } else {
        RemoveUnfinishedZips(zipPath);
        if (zip.Create(zipPath, &why) && zip.AddFiles(ftpFolder, "*", &why) && zip.Save(&why)) return true;
    }
    WriteLogLine("Zip failed : " + why);
    if (error != nullptr) *error = why;
    return false;
}

}  // namespace station
