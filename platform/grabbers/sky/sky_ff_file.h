#pragma once
// One block of the simulated sky as an FF file: 256 frames of a channel compressed as a capture
// program compresses them, named for the camera and the block's start time, with the star field
// held still as it stands at the block's middle (the time a calibration of the file takes).
//
// skyff: the same from the command line, for the demo and the tests of the calibration programs:
//   skyff [--pal] <FF folder> <camera> <UT start YYYYMMDD_hhmmss>
// The sky's settings (ORVI_SKY_*, sky_config.h) shape the block; the camera looks as channel 1
// does. Exit codes: 0 written (the path is printed), 2 wrong arguments, 3 not written.
#include <cstdint>
#include <string>
#include <vector>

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

int RunSkyFF(const std::vector<std::string>& args);

}  // namespace grabbers::sky
