#pragma once
// The zip of a submission: every file of its FTP folder, by bare name, in a new zip in
// Submitted/ (logged "Zip.fileName : " + the zip's path). A zip that cannot be written leaves
// nothing behind: no partial zip is ever uploaded.
#include <string>

#include "platform/zip/zip_archive.h"

namespace station {

// Makes the zip (never over an existing file) of the folder's files; false with the reason
// in *error, logged as "Zip failed : " + the reason. A folder that does not exist makes no zip.
bool ZipSubmission(const std::string& zipPath, const std::string& ftpFolder, std::string* error,
                   const zipfile::Progress& progress = {});

}  // namespace station
