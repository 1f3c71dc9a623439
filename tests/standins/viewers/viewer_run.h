#pragma once
// Stand-ins for the outside viewers that OrviGUI's buttons start, so that every button of a
// station made by scripts/make-station does something. Each records its call (standin_kit.h:
// "<name>_calls.txt" in its working folder, and the same fault settings), shows a picture in a
// kit window titled with its name, and ends when a key is pressed in it (or the input script
// gives one):
//
//   binglance [FF file]        the FF viewer: the file's maximum-pixel plane; without an
//                              argument the file is asked for with the FF file dialog
//   Kolvar_inspect [-c] <folder or detection file>
//                              the confirmation viewer: the maximum-pixel plane of the first
//                              track's FF file of the night's detection file (the folder's last
//                              "FTPdetectinfo_*.txt" that is no "Subset" file); it confirms
//                              nothing and writes nothing
//   scope812 [config file], scope817
//                              the live viewers: the simulated board's sky of one camera, frame
//                              after frame, with ORVI_GRABBER=simulated as the capture programs
//                              of such a station run; without it there is no board to view
//
// Exit codes: 0 shown until a key; 1 nothing to show (no file chosen, no detection file, an FF
// file that cannot be read); 43 a live viewer without the simulated board; a fault's own code.
#include <string>
#include <vector>

namespace standin_viewers {

constexpr int kExitNothingToShow = 1;
constexpr int kExitNoBoard = 43;

int RunViewer(const std::string& name, const std::vector<std::string>& args);

}  // namespace standin_viewers
