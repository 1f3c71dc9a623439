// Sensoray812_config.txt as a person may have edited it, read by grab812 (the nine values, a
// value that is no whole word or a version below 1.61 refused with the file named, the frame
// size from the video system and resolution mode or none) and by the scheduler (the board number of its "Sensoray board" line:
// a small whole number, 0 when the line does not give one).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "capture/grab812/sensoray812_config.h"
#include "fuzz_file.h"
#include "platform/grabbers/s812/s812_sdk.h"
#include "scheduler/instances.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = fuzz::Inputs().Write("Sensoray812_config.txt", data, size);

    grab812::Sensoray812Config config;
    std::string message;
    const grab812::ConfigStatus status = grab812::ReadSensoray812Config(path, &config, &message);
    if (status == grab812::ConfigStatus::CannotOpen) std::abort();  // it was just written
    if ((status == grab812::ConfigStatus::OldVersion || status == grab812::ConfigStatus::NotANumber) &&
        message.find(path) == std::string::npos)
        std::abort();
    if (status == grab812::ConfigStatus::Ok) {
        if (!(config.version >= 1.61)) std::abort();
        int cols = 0, rows = 0;
        if (grabbers::s812::S812FrameSize(config.videoSystem, config.resolutionMode, &cols, &rows) &&
            (cols <= 0 || rows <= 0))
            std::abort();
    }

    const int32_t board = scheduler::BoardNumberOf(path.substr(0, path.size() - std::string("Sensoray812_config.txt").size()));
    if (board < 0 || board >= 1000) std::abort();
    return 0;
}
