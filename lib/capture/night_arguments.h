#pragma once
// The values that every capture program's command line gives the night (each program adds its
// own: cameras, a configuration file).
#include <string>

namespace capture {

struct NightArguments {
    int archiveFlag = 1;      // -1 no detection, 0 captured = archive, 1 copy, 2 (or more) move
    int processes = 1;        // detection processes; below 1 no detector runs
    double duration = 0.0;    // > 0 hours; 0 ENTER and 24 hours; < 0 sun elevation (degrees)
    std::string baseFolder;   // the folder holding ORVI/
};

}  // namespace capture
