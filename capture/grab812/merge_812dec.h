#pragma once
// The end-of-night merge of the 16-stream build, in two passes over every subset file:
//   1. "FTPdetectinfo_<first><first+7>_<capture start>.txt": the full-resolution cameras'
//      tracks as read, and the decimated cameras' tracks moved to their full-resolution camera
//      (move_decimated.h); then the archive step for the FF files it names;
//   2. "FTPdetectinfo_<first+8><first+15>_<capture start>.txt": the decimated cameras' tracks
//      as read; then the archive step for theirs.
// Tracks of other cameras are left out of both.
#include "lib/capture/session.h"

namespace grab812 {

// fullCalibrations: the calibrations of cameras first..first+7 (context.calibrations holds them
// first). A decimated track with an interleave flag the move cannot handle ends the program
// (exit 1 after 30 s) as it cannot be merged truthfully.
capture::MergeOutcome MergeDecimatedNight(const capture::MergeContext& context, int firstCamera, int interleave);

}  // namespace grab812
