#pragma once
// Synthetic meteors for the refinement's tests: a Gaussian spot moving at constant speed,
// drawn on interlaced frames (even rows at the frame's time, odd rows half a frame later) over
// a noisy background, compressed by the library into an FF file; and the detection record of
// it, with points at .0 and .5 frames placed off the truth by a chosen amount.
#include <cstdint>
#include <string>

#include "common/ff/ff_compression.h"
#include "common/detections/ftp_detectinfo.h"

namespace streaktest {

struct StreakPlan {
    int32_t rows = 240, cols = 320;
    int32_t framesPerBlock = 64;
    int32_t camera = 123;
    double frameRate = 25.0;
    // The spot's position at firstFrame.0 and its rates (pixels per second).
    double startRow = 60.0, startCol = 50.0;
    double rowRate = 75.0, colRate = 150.0;
    int32_t firstFrame = 20;
    int32_t frameCount = 16;   // frames that show the spot
    double peak = 90.0;        // above the background
    double spotSigma = 1.0;    // pixels
    double background = 40.0;
    double noise = 3.0;
    uint32_t seed = 7;
};

// The truth at a frame number (fields at .0 and .5).
void TruthAt(const StreakPlan& plan, double frame, double& row, double& col);

// The FF name of the plan's block starting at 2026-12-14 03:30:<second> UT.
std::string StreakFFName(const StreakPlan& plan, int32_t second);

// Draws the block and compresses it into a record (reset, or set up before): its planes then
// hold the block as an FF file read would.
void CompressStreak(const StreakPlan& plan, common::ff::FFcompressionState& state);

// Draws, compresses and writes the block as folder + name; "" when written, else the reason.
std::string WriteStreakFF(const StreakPlan& plan, const std::string& folder, const std::string& name);

// The detector's record of the streak: two points per frame (.0 and .5), each moved off the
// truth by (rowOffset, colOffset) plus alternately +-wobble in both, intensity 100.
common::detections::FTPMeteorRecord StreakTrack(const StreakPlan& plan, const std::string& ffName, const std::string& calName,
                                                double rowOffset, double colOffset, double wobble);

// The settings file of a search pass with the given particles and sweeps.
std::string PassConfigText(int32_t particles, int32_t maxIterations);

}  // namespace streaktest
