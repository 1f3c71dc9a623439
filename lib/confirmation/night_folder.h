#pragma once
// Where a night's FF files are read from. A detection file names its FF folder in its header
// ("FF folder ="), and that line keeps naming the night's first place after the night has
// moved, as when it is packaged into its submission folder: its FF files then lie beside the
// detection file. Reading (and writing results) by the stale line would find no FF file and make
// the night's folders again where it no longer is.
#include <string>
#include <vector>

namespace confirmation {

struct NightFolder {
    std::string ffFolder;  // where the FF files are read from, '/'-ended; empty when nowhere
    std::string message;   // what to print: why the file's own folder is taken, or why none is
};

// The FF names of the file's tracks (every line that is a bare FF file name), in file order.
std::vector<std::string> FFNamesOf(const std::string& detectionPath);

// The header's FF folder when it holds any of the file's FF files; else the detection file's own
// folder when that does; else none, with the reason. A file that names no FF file (no tracks)
// keeps the header's folder, unless that folder is gone and the file lies in a folder of the
// same name (the night moved whole): then its own.
NightFolder FindNightFolder(const std::string& detectionPath, const std::string& headerFFFolder);

}  // namespace confirmation
