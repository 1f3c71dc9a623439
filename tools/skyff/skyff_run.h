#pragma once
// skyff: one block of the simulated sky as an FF file, for the demo and the tests of the
// calibration programs:
//   skyff [--pal] <FF folder> <camera> <UT start YYYYMMDD_hhmmss>
// The sky's settings (ORVI_SKY_*, platform/grabbers/sky/sky_config.h) shape the block; the camera
// looks as channel 1 does. Exit codes: 0 written (the path is printed), 2 wrong arguments, 3 not
// written.
#include <string>
#include <vector>

namespace skyff {

int RunSkyFF(const std::vector<std::string>& args);

}  // namespace skyff
