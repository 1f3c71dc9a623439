#pragma once
// The nudge of platetweak: the previous calibration moved on to the FF block's middle, shown
// over the stars, and nudged by keys or by three offsets.
#include <optional>

#include "lib/calibration/cal_context.h"
#include "lib/calibration/cal_windows.h"
#include "common/ff/ff_compression.h"

namespace calibration {

struct NudgeOffsets {
    double dRaDeg = 0.0, dDecDeg = 0.0, dRotDeg = 0.0;
};

// Nudges the working record: by keys (no offsets) or by the offsets. The record's centre ends at
// the nudged centre taken back to its own calibration time, in degrees and radians alike.
void Nudge_Calibrate(CalContext& ctx, CalWindows& windows, const common::ff::FFcompressionState& ff, common::cal::CALrecord& working,
                     double jdFF, const std::optional<NudgeOffsets>& offsets);

}  // namespace calibration
