#pragma once
// platesky: gives every measured point of every track of a detection file its standard
// coordinates, RA and Dec, azimuth and elevation from its camera's CAL file, and writes the
// result beside the input with "C" before the extension (the input is never changed).
//
//   platesky [FTPdetectinfo file]      (without exactly one argument a file dialog asks)
//
// Exit codes: 0 done (after a 2 s pause); 1 no tracks, a camera without a usable CAL file, or
// a failure of the shared readers (after their pauses); 2 a camera missing from the site file;
// 62 the copy cannot be written. Only after a complete run does the "C.txt" file exist.
#include <string>
#include <vector>

namespace platesky {

constexpr double kVersion = 2.30;

// Runs the program on its arguments (without the program name); returns the exit code of a
// complete run, and ends the process itself on failures.
int RunPlatesky(const std::vector<std::string>& args);

}  // namespace platesky
