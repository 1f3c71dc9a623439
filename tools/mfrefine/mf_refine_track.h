#pragma once
// Refinement of one track: field pairs, a straight-line first guess, the two particle-swarm
// passes over the matched-filter likelihood, and the refined points, summary values and
// intensities.
//
// Interlaced video: the measured points come in pairs of fields, frame numbers ending in .0
// for the first field and .5 for the second. Pairs start at point 1 when point 0 is a second
// field and end at point N - 2 when the last point is a first field. Time 0 is the middle of
// the first pair.
#include <cstdint>
#include <vector>

#include "common/ff/ff_compression.h"
#include "common/detections/ftp_detectinfo.h"
#include "tools/mfrefine/mf_costs.h"
#include "lib/pso/particle_swarm.h"

namespace mfrefine {

// The measured points grouped into field pairs.
struct FieldPairs {
    int32_t first = 0;                 // index of the first paired point
    int32_t count = 0;                 // pairs P
    double referenceFrame = 0.0;       // H: mean frame number of pair 0
    std::vector<double> times;         // seconds from pair 0: dt (m_l - H)
    std::vector<double> rows, cols;    // mean position of each pair's two points
    std::vector<int32_t> frames;       // frame of each pair: integer part of its first point's frame
};

FieldPairs FindFieldPairs(const common::detections::FTPMeteorRecord& track, double dt);

// Ordinary least squares of rows and columns against times, each coordinate alone; with one
// pair or none, the first pair's position (or zeros) and no motion.
Motion LinearMotionFit(int32_t n, const double* times, const double* rows, const double* cols);

// The two passes' settings and the point-spread kernel.
struct RefineSettings {
    pso::PSOconfig pass1;
    pso::PSOconfig pass2;
    std::vector<double> kernel;  // kPSFsize x kPSFsize
};

// A pass's images: each pair's whitened frame (correlated with the kernel when one is given) and
// the inverse variance. Memory short ends the program (exit code 1).
void PreparePassImages(const common::ff::FFcompressionState& ff, const FieldPairs& pairs, double dt,
                       const std::vector<double>* kernel, PassImages& images);

// One pass's outcome.
struct PassResult {
    Motion motion{};
    CostValue cost;
    int32_t sweeps = 0;
};

// The passes: a swarm about `centre` with half-ranges (32, 32, 0.3 |v|, 0.3 |v|) maximising the
// pass-1 likelihood, and (16, 16, 0.15 |v|, 0.15 |v|) for pass 2; each prints its result line
// after its "PSO1:  " / "PSO2:  ". A swarm that cannot be set up ends the program (exit code 1).
PassResult MF_PSO_Pass1(const PassImages& images, const Motion& centre, const pso::PSOconfig& config);
PassResult MF_PSO_Pass2(const PassImages& images, const Motion& centre, const pso::PSOconfig& config,
                        int32_t psfSize, double sigma);

// What a track's refinement did.
struct RefineOutcome {
    bool refined = false;    // false: fewer than two field pairs, the track kept as read
    Motion firstGuess{};
    PassResult pass1, pass2;
};

// Refines a track whose FF file is loaded in ff: summary values (pixels per frame, rho, phi),
// every point's row and column, and every point's intensity from its own field's rows. A track
// of fewer than two field pairs has no motion to refine and keeps its points and intensities.
RefineOutcome RefineTrack(common::detections::FTPMeteorRecord& track, const common::ff::FFcompressionState& ff, const RefineSettings& settings);

// The refined values of a motion, written into the track (steps after the searches).
void ApplyRefinedMotion(common::detections::FTPMeteorRecord& track, const common::ff::FFcompressionState& ff, const Motion& motion,
                        double referenceFrame);

}  // namespace mfrefine
