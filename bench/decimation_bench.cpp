// The decimation that the 16-stream 812 build runs on its main thread for every frame: eight
// channels at 30 frames per second, 720 x 480 (the largest NTSC frame) and 720 x 576 (PAL, at
// 25). One iteration decimates one frame of each of the eight channels (1/30 s or 1/25 s of
// video); the counter "core_share" is the share of one core that real time takes (it must stay
// a small fraction, or the main thread falls behind the frames).
#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

#include "lib/capture/decimation.h"

namespace {

void BM_DecimateEightChannels(benchmark::State& state) {
    const int rows = static_cast<int>(state.range(0)), cols = static_cast<int>(state.range(1));
    const double frameRate = static_cast<double>(state.range(2));
    std::mt19937 random(5);
    std::vector<std::vector<uint8_t>> frames(8, std::vector<uint8_t>(static_cast<size_t>(rows) * cols));
    for (auto& frame : frames)
        for (auto& v : frame) v = static_cast<uint8_t>(30 + (random() % 16));
    capture::DecimationRecord record;
    std::string message;
    if (capture::DecimateInitialization(rows, cols, &record, &message) != capture::kDecimationDone) {
        state.SkipWithError(message.c_str());
        return;
    }
    for (auto _ : state) {
        for (const auto& frame : frames) capture::DecimateNxNviaMeanN(frame.data(), &record);
        benchmark::DoNotOptimize(record.array.data());
    }
    // Seconds of processor per iteration times iterations per second of video.
    state.counters["core_share"] = benchmark::Counter(
        static_cast<double>(state.iterations()) / frameRate, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_DecimateEightChannels)->Args({480, 720, 30})->Args({576, 720, 25})->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
