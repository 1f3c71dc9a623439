#pragma once
// A synthetic streak made ready for the costs: compressed into a work record, its detection
// record (points 1.0 row and -1.0 column off, wobbling 0.2), field pairs and both passes' images.
#include <memory>

#include "common/ff/ff_compression.h"
#include "common/detections/ftp_detectinfo.h"
#include "tools/mfrefine/mf_costs.h"
#include "tools/mfrefine/mf_refine_track.h"
#include "tools/mfrefine/tests/synthetic_streak.h"

namespace streaktest {

struct StreakScene {
    explicit StreakScene(const StreakPlan& plan);
    ~StreakScene();
    StreakScene(const StreakScene&) = delete;
    StreakScene& operator=(const StreakScene&) = delete;

    StreakPlan plan;
    common::ff::FFcompressionState ff;
    std::unique_ptr<common::detections::FTPMeteorRecord> track;
    mfrefine::FieldPairs pairs;
    mfrefine::PassImages pass1, pass2;
};

}  // namespace streaktest
