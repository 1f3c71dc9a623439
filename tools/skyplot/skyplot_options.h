#pragma once
// SkyPlot's command line and questions.
#include <string>
#include <vector>

namespace skyplot {

struct SkyPlotOptions {
    int mode = 1;               // 1 .. 4 draw charts; other values none
    bool blackOnWhite = false;  // a negative mode
    double magnitudeLimit = 0.0;
    double extent = 0.0;        // radians, at most 85 degrees
    std::string detectionFile;
};

// The arguments given, the rest asked for. A cancelled file dialog or an extent of 0 or less
// ends the program (exit code 1) with a message.
SkyPlotOptions ReadOptions(const std::vector<std::string>& args);

}  // namespace skyplot
