#pragma once
// CAL files of a station's Cal folder for tests, written through the library's own writer under
// the name the calibration programs give them, so that what the programs under test read is
// what a calibration writes.
#include <string>

#include "common/cal/cal_file.h"

namespace station_maker {

// The photometric limits of the tests' CAL files: B-V 1.2, V 6.0.
inline constexpr common::cal::CALphotometricLimits kCalLimits{1.2, 6.0};

// Writes the record into the Cal folder as CAL_<camera>_<date>_<time>_<ms>.txt, or under the
// name given; the file's path, or "" with the reason in *error.
std::string WriteCalFile(const std::string& calFolder, const common::cal::CALrecord& cal,
                         const common::cal::CALcameraParameters& camera, std::string* error,
                         const common::cal::CALphotometricLimits& limits = kCalLimits, const std::string& name = "");

}  // namespace station_maker
