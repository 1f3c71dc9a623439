// Speed of the matched filter's costs: a 640 x 480 track of 40 field pairs (7 px per frame),
// each pass's cost evaluations per second in the plain form (every template allocated and
// built per pair and evaluation, repeated pixels found by searching the template) beside the
// fast form (templates' lists reused, repeated pixels marked in a stamp image), in one run,
// with their ratio; and a whole track refined at 20 particles and 60 sweeps per pass.
// Before timing, each pass checks that both forms give the same cost bits on the motions timed.
//
//   bin/mfrefine_bench [--benchmark_min_time=2]
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "common/ff/ff_compression.h"
#include "tools/mfrefine/mf_costs.h"
#include "tools/mfrefine/mf_refine_track.h"
#include "tools/mfrefine/tests/streak_scene.h"

using common::detections::FTPMeteorRecord;

namespace {

using namespace mfrefine;

// The benchmark's track and the motions timed on it, spread as a search's first sweeps are.
struct Scene {
    streaktest::StreakScene streak;
    std::vector<Motion> motions;

    Scene() : streak(Plan()) {
        std::mt19937 random(3);
        std::uniform_real_distribution<double> unit(-1.0, 1.0);
        const FieldPairs& pairs = streak.pairs;
        const Motion centre = LinearMotionFit(pairs.count, pairs.times.data(), pairs.rows.data(), pairs.cols.data());
        for (int k = 0; k < 64; ++k) {
            motions.push_back({centre[0] + 16 * unit(random), centre[1] + 16 * unit(random),
                               centre[2] * (1 + 0.15 * unit(random)), centre[3] * (1 + 0.15 * unit(random))});
        }
    }
    static streaktest::StreakPlan Plan() {
        streaktest::StreakPlan plan;
        plan.rows = 480;
        plan.cols = 640;
        plan.framesPerBlock = 256;
        plan.startRow = 100.0;
        plan.startCol = 80.0;
        plan.rowRate = 90.0;
        plan.colRate = 160.0;
        plan.firstFrame = 40;
        plan.frameCount = 40;
        return plan;
    }
};

Scene& TheScene() {
    static Scene scene;
    return scene;
}

bool SameBits(const CostValue& a, const CostValue& b) {
    return std::memcmp(&a.trt, &b.trt, sizeof a.trt) == 0 && std::memcmp(&a.mle, &b.mle, sizeof a.mle) == 0;
}

// Times both forms over the scene's motions in every iteration and reports both rates.
template <typename Cost>
void PlainBesideFast(benchmark::State& state, Cost cost) {
    Scene& scene = TheScene();
    CostWorkspace workspace;
    for (const Motion& m : scene.motions) {
        if (!SameBits(cost(m, nullptr), cost(m, &workspace))) {
            state.SkipWithError("the fast form's cost differs from the plain form's");
            return;
        }
    }
    using Clock = std::chrono::steady_clock;
    double plainSeconds = 0, fastSeconds = 0;
    int64_t evaluations = 0;
    double sink = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        for (const Motion& m : scene.motions) sink += cost(m, nullptr).mle;
        const auto t1 = Clock::now();
        for (const Motion& m : scene.motions) sink += cost(m, &workspace).mle;
        const auto t2 = Clock::now();
        plainSeconds += std::chrono::duration<double>(t1 - t0).count();
        fastSeconds += std::chrono::duration<double>(t2 - t1).count();
        evaluations += static_cast<int64_t>(scene.motions.size());
    }
    benchmark::DoNotOptimize(sink);
    state.counters["plain_evals_per_s"] = evaluations / plainSeconds;
    state.counters["fast_evals_per_s"] = evaluations / fastSeconds;
    state.counters["fast_over_plain"] = plainSeconds / fastSeconds;
}

void BM_Pass1Cost(benchmark::State& state) {
    const PassImages& images = TheScene().streak.pass1;
    PlainBesideFast(state, [&](const Motion& m, CostWorkspace* w) { return MF_Cost_Pass1(m, images, w); });
}
BENCHMARK(BM_Pass1Cost)->Unit(benchmark::kMillisecond);

void BM_Pass2Cost(benchmark::State& state) {
    const PassImages& images = TheScene().streak.pass2;
    PlainBesideFast(state,
                    [&](const Motion& m, CostWorkspace* w) { return MF_Cost_Pass2(m, images, kPSFsize, kPSFsigma, w); });
}
BENCHMARK(BM_Pass2Cost)->Unit(benchmark::kMillisecond);

// A whole track: images, first guess, both passes (fast form), points and intensities.
void BM_WholeTrack(benchmark::State& state) {
    Scene& scene = TheScene();
    RefineSettings settings;
    settings.kernel = GaussianPSF(kPSFsize, kPSFsigma);
    pso::PSOconfig config;
    config.particles = 20;
    config.max_iterations = 60;
    config.inertia = 0.8;
    config.cognitive = 1.5;
    config.social = 1.5;
    config.tolerance = 0.0;  // run the 60 sweeps
    settings.pass1 = settings.pass2 = config;
    for (auto _ : state) {
        auto track = std::make_unique<FTPMeteorRecord>(*scene.streak.track);
        const RefineOutcome outcome = RefineTrack(*track, scene.streak.ff, settings);  // prints its two pass lines
        benchmark::DoNotOptimize(outcome.pass2.cost.mle);
    }
}
BENCHMARK(BM_WholeTrack)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

BENCHMARK_MAIN();
