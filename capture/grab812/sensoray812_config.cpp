#include "capture/grab812/sensoray812_config.h"

#include <cstdlib>
#include <fstream>

#include "common/text/text_lines.h"

namespace grab812 {
namespace {

// The value after the line's first '='; the whole line when it has none.
std::string ValueOf(const std::string& line) {
    size_t eq = line.find('=');
    return eq == std::string::npos ? line : line.substr(eq + 1);
}

}  // namespace

ConfigStatus ReadSensoray812Config(const std::string& path, Sensoray812Config* config, std::string* message) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        *message = common::text::Format(" Cannot open the config file %s for reading \n", path.c_str());
        return ConfigStatus::CannotOpen;
    }
    std::string values[9];
    for (std::string& value : values) {
        std::string line;
        // A line longer than any label and value is cut: only its start is read.
        if (!std::getline(in, line)) break;
        if (line.size() > 4096) line.resize(4096);
        value = ValueOf(line);
    }
    *config = Sensoray812Config{};
    config->version = std::atof(values[0].c_str());
    int32_t* fields[8] = {&config->board,       &config->videoSystem, &config->resolutionMode, &config->framesPerFF,
                          &config->contrast,    &config->saturation,  &config->brightness,     &config->hue};
    for (int i = 0; i < 8; ++i) *fields[i] = static_cast<int32_t>(std::atol(values[i + 1].c_str()));
    if (!(config->version >= 1.61)) {  // "nan" reads as no version at all
        *message = common::text::Format(" Version %lf incompatibility for config file %s \n", config->version, path.c_str());
        return ConfigStatus::OldVersion;
    }
    return ConfigStatus::Ok;
}

}  // namespace grab812
