#include "lib/station/submission_zip.h"

#include "lib/station/log.h"
#include "base/files.h"

namespace station {

bool ZipSubmission(const std::string& zipPath, const std::string& ftpFolder, std::string* error,
                   const zipfile::Progress& progress) {
    WriteLogLine("Zip.fileName : " + zipPath);
    zipfile::ZipWriter zip;
    zip.SetProgress(progress);
    std::string why;
    if (!os::FolderExists(ftpFolder)) {
        // No submission to send: an empty zip would be uploaded and "verified" as if it were one.
        why = "there is no folder " + ftpFolder;
    } else if (zip.Create(zipPath, &why) && zip.AddFiles(ftpFolder, "*", &why) && zip.Save(&why)) {
        return true;
    }
    WriteLogLine("Zip failed : " + why);
    if (error != nullptr) *error = why;
    return false;
}

}  // namespace station
