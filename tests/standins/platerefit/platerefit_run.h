#pragma once
// The stand-in calibration updater `platerefit`, as the scheduler starts it:
//
//   platerefit <camera or -1> <minimum stars> <O-C limit arcmin> <Cal folder> <session folder>
//
// -1 stands for every camera of the session's FF files. It records the call (standin_kit.h)
// and writes "AutoCalUpdate.log" in the session folder, one line per camera:
//
//   Camera 000123 updated : CAL_000123_20241203_021000_000.txt
//   Camera 000123 not updated
//
// A camera is updated only when the test asks for it: ORVI_PLATEREFIT_NEWCAL_STARS=n updates
// each camera whose newest CAL file exists when the star count given is at most n. The new CAL
// file is that file with the calibration time of the camera's last FF file of the session plus
// one minute (a plate fitted on the night's own stars). Exit codes: 0 done; 2 wrong
// arguments; a fault's own code.
#include <string>
#include <vector>

namespace platerefit {

int RunPlaterefit(const std::vector<std::string>& args);

}  // namespace platerefit
