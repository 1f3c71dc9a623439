#pragma once
// skycal: writes, for a simulated device's cameras, CAL files that match the simulated sky's
// plates, so that a station folder made for the demo or a test starts calibrated.
//
//   skycal [--pal] [--site LAT LON_WEST HEIGHT_KM] [--catalog FILE] [<CAL folder> <camera of channel 1> [...]]
//
// --catalog writes the sky's stars as the star catalog STARS8TH_VBVRI.txt of the calibration
// programs (platform/grabbers/sky/sky_stars.h) to FILE; with no CAL folder that is all it does. The site defaults to
// ORVI_SKY_LAT_DEG and ORVI_SKY_LON_WEST_DEG; --site sets it for the sky's pointing too.
// The sky's settings (ORVI_SKY_*, platform/grabbers/sky/sky_config.h) must be those the simulated device will run
// with; --pal gives the 704 x 576, 25 Hz plate of a PAL device (default NTSC: 640 x 480, 30 Hz).
// The calibration time is the clock's now. Exit codes: 0 done, 2 wrong arguments, 3 a file could
// not be written (the message names it).
#include <string>
#include <vector>

namespace skycal {

int RunSkyCal(const std::vector<std::string>& args);

}  // namespace skycal
