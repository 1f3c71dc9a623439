#pragma once
// The still pictures of the viewer stand-ins: an FF file's maximum-pixel plane in a window until
// a key.
#include <string>

namespace standin_viewers {

// Shows the FF file (never renamed, whatever its state) in a window titled `title`; 0 once a key
// closed it, kExitNothingToShow with a message when the file cannot be read.
int ShowFFFile(const std::string& title, const std::string& path);

// The night's detection file that a confirmation viewer is given: the file itself, or the last
// "FTPdetectinfo_*.txt" of a folder that is no "Subset" file; empty when there is none.
std::string NightDetectionFile(const std::string& fileOrFolder);

}  // namespace standin_viewers
