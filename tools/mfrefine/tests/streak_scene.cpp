/*
 * Builds everything the cost tests need from one StreakPlan in the constructor: the compressed
 * block, a detection track placed off the truth, its field pairs and both passes' images. The
 * destructor frees the compression record, and copying is deleted so the record is freed only
 * once.
 */
#include "tools/mfrefine/tests/streak_scene.h"

#include <vector>

using common::detections::FTPMeteorRecord;
using common::ff::MTPcompression_UChar_MemCleanup;
using common::ff::MTPcompression_UChar_MemReset;

namespace streaktest {

StreakScene::StreakScene(const StreakPlan& p) : plan(p) {
    // CompressStreak needs a record that was either reset or set up, so the reset has to come
    // first.
    MTPcompression_UChar_MemReset(&ff);
    CompressStreak(plan, ff);
    track = std::make_unique<FTPMeteorRecord>(StreakTrack(plan, "", "", 1.0, -1.0, 0.2));
    const double dt = 1.0 / plan.frameRate;
    pairs = mfrefine::FindFieldPairs(*track, dt);
    const std::vector<double> kernel = mfrefine::GaussianPSF(mfrefine::kPSFsize, mfrefine::kPSFsigma);
    // Pass 1 images are filtered with the Gaussian PSF kernel, while pass 2 gets nullptr and so no
    // kernel.
    mfrefine::PreparePassImages(ff, pairs, dt, &kernel, pass1);
    mfrefine::PreparePassImages(ff, pairs, dt, nullptr, pass2);
}

StreakScene::~StreakScene() { MTPcompression_UChar_MemCleanup(&ff); }

}  // namespace streaktest
