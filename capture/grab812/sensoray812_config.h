#pragma once
// Sensoray812_config.txt: nine lines in a fixed order, each a free label up to and including its
// first "=", then the value (blanks before it allowed). Lines after the ninth are not read.
//   1 version (real, at least 1.61)   2 board   3 video system (1 PAL, else NTSC)
//   4 resolution mode   5 frames per FF   6 contrast   7 saturation   8 brightness   9 hue
#include <cstdint>
#include <string>

namespace grab812 {

struct Sensoray812Config {
    double version = 0.0;
    int32_t board = 0;
    int32_t videoSystem = 0;
    int32_t resolutionMode = 0;
    int32_t framesPerFF = 0;
    int32_t contrast = 0;
    int32_t saturation = 0;
    int32_t brightness = 0;
    int32_t hue = 0;
};

enum class ConfigStatus { Ok, CannotOpen, NotANumber, OldVersion };

// Reads the file. Every value must be the whole word after its "=", as the capture programs'
// command-line numbers are: a value that is not (the letter "l" for 1, "1x", "nan", nothing) or
// a line that is missing is refused naming its line, never read as 0 or as the number it
// starts with:
//   " ERROR ===> the board number "l" on line 2 of <path> is not a whole number\n"
// A version below 1.61 is refused as an old one. On failure *message is the console line.
ConfigStatus ReadSensoray812Config(const std::string& path, Sensoray812Config* config, std::string* message);

}  // namespace grab812
