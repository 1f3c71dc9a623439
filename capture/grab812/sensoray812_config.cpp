#include "capture/grab812/sensoray812_config.h"

#include <fstream>

#include "common/text/text_lines.h"
#include "lib/capture/argument_values.h"

namespace grab812 {
namespace {

// The value after the line's first '=' (the whole line when it has none), without the blanks
// and CR around it.
std::string ValueOf(const std::string& line) {
    size_t eq = line.find('=');
    return common::text::TrimRight(common::text::TrimLeft(eq == std::string::npos ? line : line.substr(eq + 1)));
}

// What each line gives, in the file's order.
constexpr const char* kWhat[9] = {"version",  "board number", "video system", "resolution mode", "frames per FF",
                                  "contrast", "saturation",   "brightness",   "hue"};

}  // namespace

ConfigStatus ReadSensoray812Config(const std::string& path, Sensoray812Config* config, std::string* message) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        *message = common::text::Format(" Cannot open the config file %s for reading \n", path.c_str());
        return ConfigStatus::CannotOpen;
    }
    *config = Sensoray812Config{};
    int32_t* fields[9] = {nullptr,          &config->board,      &config->videoSystem,
                          &config->resolutionMode, &config->framesPerFF, &config->contrast,
                          &config->saturation,     &config->brightness,  &config->hue};
    for (int k = 0; k < 9; ++k) {
        std::string line;
        if (!std::getline(in, line)) {
            *message = common::text::Format(" ERROR ===> %s ends before line %d, the %s\n", path.c_str(), k + 1, kWhat[k]);
            return ConfigStatus::NotANumber;
        }
        // A line longer than any label and value is cut: only its start is read.
        if (line.size() > 4096) line.resize(4096);
        const std::string value = ValueOf(line);
        const bool taken = k == 0 ? capture::WholeReal(value, &config->version) : capture::WholeInteger(value, fields[k]);
        if (!taken) {
            *message = common::text::Format(" ERROR ===> the %s \"%s\" on line %d of %s is not a %s\n", kWhat[k],
                                            value.c_str(), k + 1, path.c_str(), k == 0 ? "number" : "whole number");
            return ConfigStatus::NotANumber;
        }
    }
    if (!(config->version >= 1.61)) {
        *message = common::text::Format(" Version %lf incompatibility for config file %s \n", config->version, path.c_str());
        return ConfigStatus::OldVersion;
    }
    return ConfigStatus::Ok;
}

}  // namespace grab812
