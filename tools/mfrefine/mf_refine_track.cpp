/*
 * Refines one detected track in four steps. Its points are grouped into field pairs, a straight
 * line fitted through the pair means gives a first guess, two particle-swarm searches maximise the
 * matched-filter likelihood, and the refined motion is written back into the track. Pass 1
 * searches images correlated with the kernel. PreparePassImages then rebuilds the same PassImages
 * without the kernel, keeping the inverse variance it already holds. Pass 2 starts from pass 1's
 * best motion with half the search ranges. A Motion holds the row and column at time 0 and their
 * rates per second, time 0 being the mean frame H of the first pair.
 */
#include "tools/mfrefine/mf_refine_track.h"

#include <cmath>
#include <cstdio>
#include <new>

#include "common/text/format.h"
#include "base/console.h"
#include "base/fatal.h"

using common::detections::FTPMeteorRecord;
using common::ff::FFcompressionState;

namespace mfrefine {
namespace {

constexpr double kDegreesPerRadian = 57.2957795;

// Fraction of a frame number, truncated toward zero: 12.5 gives 0.5 and 12.0 gives 0.
double FractionOf(double frame) { return frame - static_cast<double>(static_cast<int64_t>(frame)); }

// One image of rows x cols doubles per pair; memory short ends the program.
void Allocate2Darray(size_t pairs, size_t pixels, std::vector<std::vector<double>>& images) {
    // Either allocation stage failing ends the program with exit code 1, each with its own
    // message.
    try {
        images.resize(pairs);
    } catch (const std::bad_alloc&) {
        os::FatalExit("ERROR ===> Could not allocate DDOUBLE** memory in Allocate2Darray\n", 1, 10.0);
    }
    try {
        for (std::vector<double>& image : images) image.resize(pixels);
    } catch (const std::bad_alloc&) {
        os::FatalExit("ERROR ===> Could not allocate DDOUBLE* memory in Allocate2Darray\n", 1, 10.0);
    }
}

// Length of the rate part of a motion, in pixels per second.
double Speed(const Motion& m) { return std::sqrt(m[2] * m[2] + m[3] * m[3]); }

template <typename Cost>
PassResult RunSwarm(const char* label, const Motion& centre, const Motion& halfRange, const pso::PSOconfig& c,
                    Cost cost) {
    os::ConsoleWrite(label);
    pso::ParticleSwarmState state;
    if (pso::ParticleSwarm_PrePopulate(c.particles, c.max_iterations, c.boundary_flag, c.expand_flag,
                                       c.distribution_mode, c.inertia, c.cognitive, c.social, c.tolerance,
                                       state) != 0) {
        os::FatalExit("\nERROR ===> The particle swarm could not be set up for its settings\n", 1, 10.0);
    }
    if (pso::ParticleSwarm_Initialize(state, centre, halfRange) != 0) {
        os::FatalExit("\nERROR ===> The particle swarm could not be started with its distribution mode\n", 1, 10.0);
    }
    // Each proposed motion is handed to the swarm as its negated likelihood until the status
    // leaves running, so a higher likelihood counts as a lower value.
    while (state.status == pso::ParticleSwarmRunning) {
        pso::ParticleSwarm_Update(state, -cost(state.evaluation).mle);
    }
    PassResult result;
    result.motion = state.global_best;
    // The best motion is scored once more so that its amplitude ratio and likelihood can be
    // printed and returned.
    result.cost = cost(result.motion);
    result.sweeps = state.iteration;
    // The state is freed only after global_best and iteration have been copied out.
    pso::ParticleSwarm_Free(state);
    os::ConsoleWrite(common::text::Format("TRT=%lf  MLE=%lf  #iter=%d\n", result.cost.trt, result.cost.mle, result.sweeps));
    return result;
}

}  // namespace

FieldPairs FindFieldPairs(const FTPMeteorRecord& track, double dt) {
    FieldPairs pairs;
    const int32_t n = track.segments;
    if (n < 2) return pairs;
    // A first point with a fraction of 0.25 or more is a second field, so pairing starts at point
    // 1. Example: frames 10.5, 11.0, 11.5, 12.0, 12.5 give first 1, last 4 and count (4-1+1)/2 =
    // 2, with pairs (11.0, 11.5) and (12.0, 12.5), H 11.25 and times 0 and dt.
    pairs.first = FractionOf(track.frame[0]) >= 0.25 ? 1 : 0;
    const int32_t last = FractionOf(track.frame[static_cast<size_t>(n - 1)]) > 0.25 ? n - 1 : n - 2;
    // Integer division drops an odd leftover point.
    pairs.count = (last - pairs.first + 1) / 2;
    if (pairs.count < 0) pairs.count = 0;
    for (int32_t l = 0; l < pairs.count; ++l) {
        const size_t a = static_cast<size_t>(pairs.first + 2 * l), b = a + 1;
        const double mean = (track.frame[a] + track.frame[b]) / 2.0;
        // Pair 0's mean frame becomes H, so every time is measured from it.
        if (l == 0) pairs.referenceFrame = mean;
        pairs.times.push_back(dt * (mean - pairs.referenceFrame));
        pairs.rows.push_back((track.row[a] + track.row[b]) / 2.0);
        pairs.cols.push_back((track.column[a] + track.column[b]) / 2.0);
        // The frame is the integer part of the pair's first point, the frame whose pixels
        // DifferenceImage picks out.
        pairs.frames.push_back(static_cast<int32_t>(track.frame[a]));
    }
    return pairs;
}

void PreparePassImages(const FFcompressionState& ff, const FieldPairs& pairs, double dt,
                   const std::vector<double>* kernel, PassImages& images) {
    images.shape = {ff.rows, ff.cols};
    images.dt = dt;
    images.pairTimes = pairs.times;
    Allocate2Darray(static_cast<size_t>(pairs.count), static_cast<size_t>(ff.rows) * static_cast<size_t>(ff.cols),
                    images.pairImages);
    for (int32_t l = 0; l < pairs.count; ++l) {
        WhitenedImage(ff, pairs.frames[static_cast<size_t>(l)], kernel, kPSFsize,
                      images.pairImages[static_cast<size_t>(l)]);
    }
    // The inverse variance does not depend on the kernel, so the second call keeps the one built
    // by the first.
    if (images.inverseVariance.empty()) InverseVarianceImage(ff, images.inverseVariance);
}

Motion LinearMotionFit(int32_t n, const double* t, const double* r, const double* c) {
    // One pair gives its own position with zero rates; no pairs gives all zeros.
    if (n <= 1) {
        if (n == 1) return {r[0], c[0], 0.0, 0.0};
        return {0.0, 0.0, 0.0, 0.0};
    }
    double st = 0, stt = 0, sr = 0, srt = 0, sc = 0, sct = 0;
    for (int32_t k = 0; k < n; ++k) {
        st += t[k];
        stt += t[k] * t[k];
        sr += r[k];
        srt += r[k] * t[k];
        sc += c[k];
        sct += c[k] * t[k];
    }
    // Example: times 0 and 0.04 with rows 100 and 102 give D -0.0016, a row rate of (202*0.04 -
    // 2*4.08)/-0.0016 = 50 pixels per second, and a row at time 0 of (202 - 0.04*50)/2 = 100.
    const double D = st * st - n * stt;
    const double rowRate = (sr * st - n * srt) / D;
    const double colRate = (sc * st - n * sct) / D;
    return {(sr - st * rowRate) / n, (sc - st * colRate) / n, rowRate, colRate};
}

PassResult MF_PSO_Pass1(const PassImages& images, const Motion& centre, const pso::PSOconfig& config) {
    const double v = Speed(centre);
    // One workspace serves every evaluation of the search, so its templates and stamp image are
    // reused across particles.
    CostWorkspace workspace;
    return RunSwarm("PSO1:  ", centre, {32.0, 32.0, 0.3 * v, 0.3 * v}, config,
                    [&](const Motion& m) { return MF_Cost_Pass1(m, images, &workspace); });
}

PassResult MF_PSO_Pass2(const PassImages& images, const Motion& centre, const pso::PSOconfig& config,
                        int32_t psfSize, double sigma) {
    const double v = Speed(centre);
    CostWorkspace workspace;
    return RunSwarm("PSO2:  ", centre, {16.0, 16.0, 0.15 * v, 0.15 * v}, config,
                    [&](const Motion& m) { return MF_Cost_Pass2(m, images, psfSize, sigma, &workspace); });
}

void ApplyRefinedMotion(FTPMeteorRecord& track, const FFcompressionState& ff, const Motion& m, double H) {
    const double dt = 1.0 / ff.frameRate;
    const double v = Speed(m);
    // phi is the angle of the rates in degrees, 90 when the row rate is 0. rho projects the time-0
    // position's offset from the image centre, with rows counted upward, onto (sin phi, cos phi).
    const double phi = m[2] == 0.0 ? 90.0 : std::atan(m[3] / m[2]) * kDegreesPerRadian;
    const double rowcen = (ff.rows - 1) / 2.0, colcen = (ff.cols - 1) / 2.0;
    const double phiRad = phi / kDegreesPerRadian;
    track.phi = phi;
    track.rho = std::sin(phiRad) * (rowcen - m[0]) + std::cos(phiRad) * (m[1] - colcen);
    // The sign follows the row rate: a row rate of zero or less gives a negative pixels-per-frame
    // value.
    track.pixelsPerFrame = m[2] <= 0.0 ? -(v * dt) : v * dt;

    const size_t n = static_cast<size_t>(track.segments);
    for (size_t i = 0; i < n; ++i) {
        // Time here is dt (frame - H), matching the times used in the search, so each point moves
        // onto the fitted line at its own frame.
        track.row[i] = m[0] + m[2] * dt * (track.frame[i] - H);
        track.column[i] = m[1] + m[3] * dt * (track.frame[i] - H);
    }

    // Intensities: each point's area summed over its own field's rows, the other field's sum
    // kept as its alternative; the track takes whichever adds up to more.
    std::vector<double> difference;
    int32_t differenceFrame = 0;
    bool haveDifference = false;
    PixelTemplate area;
    TemplateWorkspace stamps;
    std::vector<int32_t> alternative(n);
    double intensitySum = 0.0, alternativeSum = 0.0;
    for (size_t i = 0; i < n; ++i) {
        const int32_t frame = static_cast<int32_t>(track.frame[i]);
        // Consecutive points with the same integer frame, the two fields of one frame, share one
        // difference image.
        if (!haveDifference || frame != differenceFrame) {
            DifferenceImage(ff, frame, difference);
            differenceFrame = frame;
            haveDifference = true;
        }
        const Motion at = {track.row[i], track.column[i], m[2], m[3]};
        // The area is the union of 11-pixel windows along the streak about this point, spanning
        // the exposure fraction of half a frame interval.
        GenerateMFtemplateAOI(at, 0.0, dt / 2.0, kExposureFraction, {ff.rows, ff.cols}, area, &stamps);
        const FieldSums sums = AOI_FieldSums(difference.data(), ff.cols, area);
        // Each sum gets 1 added and is truncated to int. Point i takes the even-row sum when i is
        // even and the odd-row sum otherwise; the other sum is kept as its alternative.
        const int32_t even = static_cast<int32_t>(sums.even) + 1, odd = static_cast<int32_t>(sums.odd) + 1;
        track.intensity[i] = i % 2 == 0 ? even : odd;
        alternative[i] = i % 2 == 0 ? odd : even;
        intensitySum += track.intensity[i];
        alternativeSum += alternative[i];
    }
    // If the opposite row-parity assignment adds up to more over the whole track, every point
    // takes its alternative.
    if (alternativeSum > intensitySum) {
        for (size_t i = 0; i < n; ++i) track.intensity[i] = alternative[i];
    }
}

RefineOutcome RefineTrack(FTPMeteorRecord& track, const FFcompressionState& ff, const RefineSettings& settings) {
    RefineOutcome outcome;
    const double dt = 1.0 / ff.frameRate;
    const FieldPairs pairs = FindFieldPairs(track, dt);
    // With fewer than two pairs the track is left as read and refined stays false.
    if (pairs.count < 2) {
        os::ConsoleWrite(common::text::Format(" Track has %d field pair(s), fewer than two: kept as read \n", pairs.count));
        return outcome;
    }

    PassImages images;
    PreparePassImages(ff, pairs, dt, &settings.kernel, images);
    outcome.firstGuess = LinearMotionFit(pairs.count, pairs.times.data(), pairs.rows.data(), pairs.cols.data());
    outcome.pass1 = MF_PSO_Pass1(images, outcome.firstGuess, settings.pass1);

    // The second pass runs on the plain whitened images, rebuilt into the same PassImages.
    PreparePassImages(ff, pairs, dt, nullptr, images);
    outcome.pass2 = MF_PSO_Pass2(images, outcome.pass1.motion, settings.pass2, kPSFsize, kPSFsigma);

    // pass2's motion is written back with H, the mean frame of the first pair, so frame H maps to
    // time 0.
    ApplyRefinedMotion(track, ff, outcome.pass2.motion, pairs.referenceFrame);
    outcome.refined = true;
    return outcome;
}

}  // namespace mfrefine
