#pragma once
// skycal: writes, for a simulated device's cameras, CAL files that match the simulated sky's
// plates, so that a station folder made for the demo or a test starts calibrated.
//
//   skycal [--pal] [--site LAT LON_WEST HEIGHT_KM] <CAL folder> <camera of channel 1> [...]
//
// The sky's settings (ORVI_SKY_*, sky_config.h) must be those the simulated device will run
// with; --pal gives the 704 x 576, 25 Hz plate of a PAL device (default NTSC: 640 x 480, 30 Hz).
// The calibration time is the clock's now. Exit codes: 0 done, 2 wrong arguments, 3 a file could
// not be written (the message names it).
#include <string>
#include <vector>

namespace grabbers::sky {

int RunSkyCal(const std::vector<std::string>& args);

}  // namespace grabbers::sky
