/*
 * Draws a synthetic meteor block frame by frame, compresses it through the FF library, and
 * produces detection records and PSO settings text that describe it. TruthAt is the single source
 * of the spot's position. CompressStreak uses it for each field's spot centre and StreakTrack uses
 * it for the recorded points, so the image and the track differ only by the chosen offsets.
 * WriteStreakFF wraps CompressStreak with its own reset, write and cleanup of the record.
 */
#include "tools/mfrefine/tests/synthetic_streak.h"

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "common/ff/ff_compression.h"
#include "common/ff/ff_file.h"
#include "common/text/format.h"
#include "common/astro/time_coords.h"

using common::detections::FTPMeteorRecord;
using common::ff::FFcompressionState;
using common::ff::MTPcompression_UChar_Compress;
using common::ff::MTPcompression_UChar_MemCleanup;
using common::ff::MTPcompression_UChar_MemReset;
using common::ff::MTPcompression_UChar_MemSetup;
using common::ff::MTPcompression_UChar_Products;
using common::ff::WriteFFrecord;

namespace streaktest {

void TruthAt(const StreakPlan& plan, double frame, double& row, double& col) {
    // Example with the defaults: frame 22.5 gives t = 2.5 / 25 = 0.1 s, so row = 60 + 7.5 = 67.5
    // and col = 50 + 15 = 65.
    const double t = (frame - plan.firstFrame) / plan.frameRate;
    row = plan.startRow + plan.rowRate * t;
    col = plan.startCol + plan.colRate * t;
}

std::string StreakFFName(const StreakPlan& plan, int32_t second) {
    // The camera number fills six zero-padded digits, so 123 becomes 000123, and the second fills
    // two digits.
    return common::text::Format("FF_%06d_20261214_0330%02d_000_0000000.bin", plan.camera, second);
}

void CompressStreak(const StreakPlan& plan, FFcompressionState& state) {
    // The generator is seeded from the plan, so the same plan always draws the same noise and the
    // same block.
    std::mt19937 random(plan.seed);
    std::normal_distribution<double> noise(0.0, plan.noise);
    const size_t pixels = static_cast<size_t>(plan.rows) * static_cast<size_t>(plan.cols);
    std::vector<double> level(pixels);
    std::vector<uint8_t> frame(pixels);

    MTPcompression_UChar_MemSetup(plan.rows, plan.cols, plan.framesPerBlock, plan.camera, 1, 0, plan.frameRate,
                                  nullptr, &state);
    for (int32_t k = 0; k < plan.framesPerBlock; ++k) {
        // Every frame, whether it shows the spot or not, is redrawn from the background plus fresh
        // noise, so the noise differs from frame to frame.
        for (size_t i = 0; i < pixels; ++i) level[i] = plan.background + noise(random);
        // With the defaults the spot appears in frames 20 through 35, and both the half-open range
        // and TruthAt start at firstFrame.
        if (k >= plan.firstFrame && k < plan.firstFrame + plan.frameCount) {
            for (int32_t field = 0; field < 2; ++field) {
                double pr = 0, pc = 0;
                TruthAt(plan, k + 0.5 * field, pr, pc);
                // The window is ±6 pixels around the truncated centre, clipped to the image. At
                // spotSigma 1, a pixel 6 away gets exp(-18) of the peak, which is negligible. For
                // pr = 67.5 the rows run 61..73, and field 0 keeps 62, 64, ... 72.
                const int32_t r0 = std::max(0, static_cast<int32_t>(pr) - 6);
                const int32_t r1 = std::min(plan.rows - 1, static_cast<int32_t>(pr) + 6);
                const int32_t c0 = std::max(0, static_cast<int32_t>(pc) - 6);
                const int32_t c1 = std::min(plan.cols - 1, static_cast<int32_t>(pc) + 6);
                for (int32_t r = r0; r <= r1; ++r) {
                    if (r % 2 != field) continue;  // even rows: first field, odd rows: second
                    for (int32_t c = c0; c <= c1; ++c) {
                        const double d2 = (r - pr) * (r - pr) + (c - pc) * (c - pc);
                        level[static_cast<size_t>(r) * plan.cols + c] +=
                            plan.peak * std::exp(-d2 / (2.0 * plan.spotSigma * plan.spotSigma));
                    }
                }
            }
        }
        // Rounding and clamping to 0..255 happen before the byte cast, so a bright pixel saturates
        // at 255 instead of wrapping around.
        for (size_t i = 0; i < pixels; ++i) frame[i] = static_cast<uint8_t>(std::clamp(std::lround(level[i]), 0L, 255L));
        MTPcompression_UChar_Compress(plan.rows, plan.cols, frame.data(), k, &state);
    }
    // Products is called once, after every frame of the block has been compressed.
    MTPcompression_UChar_Products(&state);
}

std::string WriteStreakFF(const StreakPlan& plan, const std::string& folder, const std::string& name) {
    FFcompressionState state;
    MTPcompression_UChar_MemReset(&state);
    CompressStreak(plan, state);
    std::string error;
    // A reason set by the writer is kept as it is. A failure with no reason gets a generic one, so
    // a failed write never returns an empty string. The record is freed in either case.
    if (!WriteFFrecord(folder + name, state, &error) && error.empty()) error = "cannot write " + folder + name;
    MTPcompression_UChar_MemCleanup(&state);
    return error;
}

FTPMeteorRecord StreakTrack(const StreakPlan& plan, const std::string& ffName, const std::string& calName,
                            double rowOffset, double colOffset, double wobble) {
    FTPMeteorRecord r;
    r.ffName = ffName;
    r.calName = calName;
    r.camera = plan.camera;
    r.meteorNumber = 1;
    r.frameRate = plan.frameRate;
    r.hnr = 12.3;
    r.mle = 4.5;
    r.bin = 1.0;
    // Two points per frame: the default 16 frames give 32 segments, at frames 20.0, 20.5, ...
    // 35.5.
    r.segments = 2 * plan.frameCount;
    for (int32_t k = 0; k < r.segments; ++k) {
        const double frame = plan.firstFrame + 0.5 * k;
        double row = 0, col = 0;
        TruthAt(plan, frame, row, col);
        // Even points move +wobble in row and -wobble in column, and odd points the reverse. With
        // offsets 1.0 and -1.0 and wobble 0.2, point 0 lies at truth + (1.2, -1.2) and point 1 at
        // truth + (0.8, -0.8).
        const double sign = k % 2 == 0 ? 1.0 : -1.0;
        r.frame[k] = frame;
        r.row[k] = row + rowOffset + sign * wobble;
        r.column[k] = col + colOffset - sign * wobble;
        // The sky coordinates, azimuth, elevation and intensity are fixed filler values and are
        // not derived from the plan.
        r.ra[k] = 100.0 + 0.1 * k;
        r.dec[k] = 20.0 + 0.05 * k;
        r.azimuth[k] = 180.0;
        r.elevation[k] = 60.0;
        r.intensity[k] = 100;
    }
    return r;
}

std::string PassConfigText(int32_t particles, int32_t maxIterations) {
    // Lines end with CR LF, and only the particle and iteration counts vary.
    return common::text::Format(
        "PSO version = 0.1\r\nNumber of particles = %d\r\nMaximum iterations = %d\r\nBoundary flag = 0\r\n"
        "Expand flag = 0\r\nDistribution mode = 0\r\nInertia = 0.8\r\nCognitive = 1.5\r\nSocial = 1.5\r\n"
        "Tolerance = 1e-9\r\n",
        particles, maxIterations);
}

}  // namespace streaktest
