#pragma once
// The capture boards' settings files beside the programs: DonglesConfig.txt of the 2255 and the
// USB video devices, and Sensoray812_config.txt of the 812 board. Each text is CR LF ended, one
// "label = value" line per setting in the order the programs read them.
#include <string>
#include <vector>

namespace station_maker {

// One video device line of DonglesConfig.txt: the device index, the camera it feeds, and the
// picture settings.
struct DongleDevice {
    int device = 0;
    int camera = 0;
    int brightness = 50;
    int contrast = 50;
};

struct DonglesSpec {
    int frameRate = 30;
    int rows = 480, cols = 640;  // -1: each device keeps its own size
    int framesPerFF = 256;
    int connectionType = 0;
    int videoFormat = 0;         // 0 NTSC, 1 PAL
    int verticalFlip = 0;
    std::vector<DongleDevice> devices{};  // the "1st", "2nd", ... lines, as many as given (at most 8)
};
std::string DonglesConfigText(const DonglesSpec& spec);

struct Sensoray812Spec {
    double version = 1.61;
    int board = 0;               // 0 based
    int videoSystem = 0;         // 1 PAL, else NTSC
    int resolutionMode = 1;
    int framesPerFF = 16;
};
std::string Sensoray812ConfigText(const Sensoray812Spec& spec);

}  // namespace station_maker
