#pragma once
// A CAL file that matches the simulated sky's plate, for the demo's station folder and for tests
// that need a camera calibrated against the simulated stars.
//
// The file is the station's CAL file (order 1 plate, with the brightest simulated stars of the
// field as its star table) named after the camera and
// the calibration time. The calibration time fixes where the plate centre's RA is; a reader moves
// it on with the Earth's rotation, as the simulated sky does.
#include <cstdint>
#include <string>

#include "platform/grabbers/sky/sky_config.h"

namespace grabbers::sky {

// Writes the CAL file of channel c at the given UT (milliseconds since 1970) into folder (which
// ends with '/'). Returns the file's path, or an empty string with the reason in *error.
std::string WriteSkyCalFile(const std::string& folder, const SkyConfig& config, int channel, int64_t unixMs,
                            const SkyCalSite& site, std::string* error = nullptr);

}  // namespace grabbers::sky
