#pragma once
// The summary lines that the calibration programs leave at the end of each run's block in their
// logs (platetweak's NudgeCalUpdate.log, platerefit's AutoCalUpdate.log):
//   "Camera %06d  %1d  %3d  %9.2f  %s  %s"   camera, flag (0 calibrated, 1 not), star count,
//                                            mean O-C (arcmin), FF text, CAL text
// as the window programs read them: a line holding "Camera" is a summary line; its fields are
// its blank-separated words.
#include <optional>
#include <string>
#include <vector>

namespace station {

// The lines that hold "Camera", in order.
std::vector<std::string> SummaryLines(const std::vector<std::string>& lines);

struct NudgeSummary {
    std::string line;       // the summary line as found
    std::string collapsed;  // the line with every run of blanks made one blank
    std::string camera;     // field 1: the camera as written
    std::string flag;       // field 2: "0" when a new CAL file was written
};

// The last summary line for the camera among lines[from..]: one whose first field is "Camera"
// and whose second names the same camera number as `camera` (000101 and 101 alike). Nothing when
// no such line is there.
std::optional<NudgeSummary> LastNudgeSummary(const std::vector<std::string>& lines, size_t from,
                                             const std::string& camera);

}  // namespace station
