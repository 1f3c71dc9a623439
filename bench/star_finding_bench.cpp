// Background and star finding on an FF file's average plane, the calibration programs' first
// step: the 15 x 15 rank-mean background, its subtraction and the centroid search. One iteration
// is one whole plane; on the largest plane (1936 x 1216) it should take well under a second.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include "lib/calibration/star_finding.h"

namespace {

// A night sky's average plane: background 40 with noise, 400 Gaussian stars of varied level.
std::vector<uint8_t> StarPlane(int rows, int cols) {
    std::mt19937 rng(11);
    std::normal_distribution<double> noise(0.0, 2.0);
    std::vector<double> plane(static_cast<size_t>(rows) * cols, 40.0);
    std::uniform_real_distribution<double> row(10.0, rows - 10.0), col(10.0, cols - 10.0), level(20.0, 200.0);
    for (int s = 0; s < 400; ++s) {
        const double r0 = row(rng), c0 = col(rng), peak = level(rng);
        for (int r = static_cast<int>(r0) - 5; r <= static_cast<int>(r0) + 5; ++r)
            for (int c = static_cast<int>(c0) - 5; c <= static_cast<int>(c0) + 5; ++c) {
                const double d2 = (r - r0) * (r - r0) + (c - c0) * (c - c0);
                plane[static_cast<size_t>(r) * cols + c] += peak * std::exp(-d2 / 2.0);
            }
    }
    std::vector<uint8_t> bytes(plane.size());
    for (size_t i = 0; i < plane.size(); ++i)
        bytes[i] = static_cast<uint8_t>(std::lround(std::fmin(255.0, std::fmax(0.0, plane[i] + noise(rng)))));
    return bytes;
}

void BM_BackgroundAndStarFinding(benchmark::State& state) {
    const int rows = static_cast<int>(state.range(0)), cols = static_cast<int>(state.range(1));
    const std::vector<uint8_t> plane = StarPlane(rows, cols);
    auto ctx = std::make_unique<calibration::CalContext>();
    calibration::Check_Image_Size(*ctx, rows, cols);
    for (auto _ : state) {
        calibration::PrepareStarImage(*ctx, plane.data());
        calibration::Find_Stars_Centroids(*ctx);
        benchmark::DoNotOptimize(ctx.get());
    }
}
BENCHMARK(BM_BackgroundAndStarFinding)->Args({480, 640})->Args({1216, 1936})->Unit(benchmark::kMillisecond);

}  // namespace
