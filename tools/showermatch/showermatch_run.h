#pragma once
// showermatch: associates every track of an FTPdetectinfo file with the showers active that
// night, without display or operator, and lists the tracks in two files of the header's FF
// folder: RadiantAssocShowers.txt (tracks of a shower, with the radiant's elevation) and
// RadiantAssocSporadics.txt (the rest), each closed by a count per shower.
//
//   showermatch [FTPdetectinfo]
//
// Without a path the detection-file dialog asks for one. IMOcalendar.txt is read from the
// working folder at the first track that is processed (tracks of fewer than 5 segments are
// passed over, but counted under "Unknown").
// Exit codes: 0 done; 1 the detection file cannot be opened, or no file was chosen;
// 2 an output file cannot be created or written; the library readers' own codes.
#include <string>
#include <vector>

namespace showermatch {

constexpr double kVersion = 2.30;
constexpr const char* kShowersFile = "RadiantAssocShowers.txt";
constexpr const char* kSporadicsFile = "RadiantAssocSporadics.txt";

int RunShowermatch(const std::vector<std::string>& args);

}  // namespace showermatch
