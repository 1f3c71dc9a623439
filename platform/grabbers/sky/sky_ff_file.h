#pragma once
// One block of the simulated sky as an FF file: 256 frames of a channel compressed as a capture
// program compresses them, named for the camera and the block's start time, with the star field
// held still as it stands at the block's middle (the time a calibration of the file takes). The
// program skyff (tools/skyff) writes one from the command line.
#include <cstdint>
#include <string>

#include "platform/grabbers/sky/sky_config.h"

namespace grabbers::sky {

constexpr int kSkyFFblockFrames = 256;

// The UT (ms since 1970) of the middle of a 256-frame block that starts at startUnixMs, as the
// calibration programs take it: 128.5 frames in.
int64_t SkyBlockMiddleUnixMs(int64_t startUnixMs, double frameRate);

// Renders channel c's block from startUnixMs into folder (ending with '/'). The field is held
// still at the block's middle unless the config already holds it still. Returns the file's path,
// or an empty string with the reason in *error.
std::string RenderSkyFFfile(const SkyConfig& config, int channel, int64_t startUnixMs, const std::string& folder,
                            std::string* error = nullptr);

}  // namespace grabbers::sky
