#pragma once
// mfrefine: refines every track of an FTPdetectinfo file with the matched filter and writes the
// refined file beside it (its name with "R" before the final ".txt") and the shower list
// "RadiantAssocRefined.txt" in the FF folder. A track whose CAL file is missing is refined and
// keeps the sky coordinates it was read with; one whose CAL file is damaged is written as read,
// unrefined (its points would not match that sky), with magnitude 9.9 and no shower. A folder
// is no FTPdetectinfo file.
//
// Exit codes: 0 done; 1 a search settings file cannot be used, the FTPdetectinfo file cannot
// be opened, or memory is short; 2 the association file (or the refined file at its close)
// cannot be written. The library's own exits stand (62: the refined file cannot be created;
// 1: no shower calendar).
#include <string>
#include <vector>

namespace mfrefine {

// The refined file's path: "R" inserted before a final ".txt" of the name, else "R.txt"
// appended; never the input's own path, never another folder.
std::string RefinedFileName(const std::string& inputPath);

// The whole program; args are the command-line arguments after the program's name (the
// FTPdetectinfo file's path, optional: without it the open dialog asks).
int RunMfrefine(const std::vector<std::string>& args);

}  // namespace mfrefine
