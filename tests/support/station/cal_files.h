#pragma once
// CAL files of a station's Cal folder for tests, written through the library's own writer under
// the name the calibration programs give them, so that what the programs under test read is
// what a calibration writes; and the same files damaged, as every reader must refuse them.
#include <string>
#include <vector>

#include "common/cal/cal_file.h"

namespace station_maker {

// The photometric limits of the tests' CAL files: B-V 1.2, V 6.0.
inline constexpr common::cal::CALphotometricLimits kCalLimits{1.2, 6.0};

// Writes the record into the Cal folder as CAL_<camera>_<date>_<time>_<ms>.txt, or under the
// name given; the file's path, or "" with the reason in *error.
std::string WriteCalFile(const std::string& calFolder, const common::cal::CALrecord& cal,
                         const common::cal::CALcameraParameters& camera, std::string* error,
                         const common::cal::CALphotometricLimits& limits = kCalLimits, const std::string& name = "");

// One damage of a CAL file that the reader refuses: the first line that starts with `prefix`
// replaced by `line` (left out when `line` is empty), and what the reader's reason says of it
// (the line number and the value).
struct CalDamage {
    const char* what;
    const char* prefix;
    const char* line;
    const char* said;
};

// Values that no camera has (finite, so only their range tells), a coefficient row left out and
// coefficient rows that are no plate, each in a CAL file as WriteCalFile writes it. The reasons
// name the lines of that layout (the x row is line 40).
const std::vector<CalDamage>& OutOfRangeCalDamages();

// Makes the damage in the CAL file at path; false (and the file as it was) when the file has no
// line to damage.
bool SpoilCalFile(const std::string& path, const CalDamage& damage);

// Copies of the CAL file at path beside it, one per damage and damaged, named as the file with
// the milliseconds of the name counting 1, 2, ... (CAL_000101_20261214_030000_001.txt, ...);
// their bare names, in the order of the damages, or none when one could not be written.
std::vector<std::string> WriteDamagedCalCopies(const std::string& path, const std::vector<CalDamage>& damages);

// Of the copies WriteDamagedCalCopies wrote (names, in calFolder), the damages (their `what`) that
// the output does not name as the tools that go on without a CAL file do:
// " Damaged CAL file: Calibration file <path> is damaged: <said>".
std::vector<std::string> DamagedCalFilesNotSaid(const std::string& output, const std::string& calFolder,
                                                const std::vector<std::string>& names,
                                                const std::vector<CalDamage>& damages);

}  // namespace station_maker
