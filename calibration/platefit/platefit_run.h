#pragma once
// platefit: calibrates a camera by hand from one FF file.
//
//   platefit [camera [CALfolder [FFfile]]]
//
// The operator gives the field width and its approximate centre; the stars found in the FF
// file's average image show in window 1, the catalog stars of the field in window 2. Found and
// catalog stars are picked by mouse clicks (or the catalog stars by F, T, B) and paired with
// RETURN; C fits a cubic plate with outlier purging; P or CTRL-P writes the CAL file and ends.
//
// Exit codes: 0 a CAL file was written; 1 an unreadable FF file, an unsupported image, a missing
// catalog, an unwritable CAL file, or P before any fit (nothing is written); 2 the camera is not
// in CameraSites.txt or has no frame rate; 1 or 2 from the site reader.
#include <string>
#include <vector>

namespace calibration {

int RunPlatefit(const std::vector<std::string>& args);

}  // namespace calibration
