#pragma once
// platetweak: re-calibrates a camera from one FF file, starting from its previous CAL file.
//
//   platetweak [minStars [desiredOC [CALfolder [FFfile [dRA dDec dRot]]]]]
//
// The previous calibration is moved on by the Earth's rotation to the FF block's middle, nudged
// onto the stars (keys Z, D, R with and without CTRL, CTRL-P when aligned; or the three offsets
// in degrees when all seven arguments are given), then the stars are paired automatically and a
// cubic plate with outlier refinement is fitted, twice (the second pass from the first fit).
// Only a fit that every star it pairs over the field bears out counts (plate_check.h). When the
// best such fit has stars and a mean O-C not above the desired one, it is written as a new CAL
// file.
//
// Every run appends a block to NudgeCalUpdate.log in the FF file's folder; its last line holding
// "Camera" is the summary the controller reads: "Camera %06d  %1d  %3d  %9.2f  %s  %s" (camera,
// flag 0 calibrated / 1 not, star count, mean O-C in arcmin, FF text, CAL text). Every way out
// after the log is open writes that summary, flag 1 when no CAL file was written: the program's
// own exits, a fatal exit below it (an input script run out ends with 97), an uncaught exception,
// and SIGTERM, SIGINT or SIGHUP.
//
// Exit codes: 0 a new CAL file was written; 1 not calibrated, no previous CAL file, a damaged
// previous CAL file or one without a frame rate, an unreadable FF file; 2 the log file cannot be
// written.
#include <string>
#include <vector>

#include "common/cal/cal_file.h"

namespace calibration {

int RunPlatetweak(const std::vector<std::string>& args);

// The decision: a best fit with stars whose mean O-C is not above the desired one.
bool MeetsCriteria(const common::cal::CALrecord& best, double desiredOC);
// The second automatic pass replaces the first only with a smaller mean O-C.
bool SecondPassIsBetter(const common::cal::CALrecord& best, const common::cal::CALrecord& second);

}  // namespace calibration
