/*
 * Zips all files of the FTP folder into one archive while reporting progress. Create, add and save
 * stop at the first failure, whose reason is logged and handed back through error when given.
 */
#include "controller/shared/submission_zip.h"

#include "controller/shared/log.h"

namespace controller {

bool ZipSubmission(const std::string& zipPath, const std::string& ftpFolder, std::string* error,
                   const zipfile::Progress& progress) {
    WriteLogLine("Zip.fileName : " + zipPath);
    zipfile::ZipWriter zip;
    zip.SetProgress(progress);
    std::string why;
    if (zip.Create(zipPath, &why) && zip.AddFiles(ftpFolder, "*", &why) && zip.Save(&why)) return true;
    WriteLogLine("Zip failed : " + why);
    if (error != nullptr) *error = why;
    return false;
}

}  // namespace controller
