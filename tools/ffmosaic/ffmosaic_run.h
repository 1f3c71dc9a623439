#pragma once
// ffmosaic: from one FF file that the operator picks, one picture of the whole sky about the
// zenith (gnomonic projection, out to a minimum elevation), painted from the FF files nearest
// in time of every camera within 10 km of the picked camera's site, each sky point from the
// camera whose pointing lies nearest to it. A negative, stretched by the log histogram with
// the exponent 0.4545, written as Mosaic.TIF in the FF folder.
//
//   ffmosaic          (no arguments: the display option, the minimum elevation, the FF file
//                      and the CAL folder are asked for, in that order)
//
// The FF*.bin listing of the folder is also written to FFdirectorylisting_Mosaic.txt in the
// working folder, and removed again at a normal end.
// Exit codes: 0 done; 1 every failure of the program's own (no answer, a cancelled dialog, an
// elevation outside (0, 90), an unreadable FF file, no CAL file for a camera, too many cameras,
// a mosaic too large for a TIFF file); the library readers' codes (2: the picked camera is not
// in CameraSites.txt).
#include <string>
#include <vector>

namespace ffmosaic {

constexpr double kVersion = 2.30;
constexpr const char* kListingFile = "FFdirectorylisting_Mosaic.txt";

int RunFfmosaic(const std::vector<std::string>& args);

}  // namespace ffmosaic
