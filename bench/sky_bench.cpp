// How fast the simulated sky draws: a station needs 16 channels of 640 x 480 at 30 frames per
// second drawn in real time on two cores. One iteration draws one frame of every channel (1/30 s
// of video), the channels split over two threads; the counter "x_realtime" says how many times
// faster than real time that is (it must stay above 1).
#include <benchmark/benchmark.h>

#include <thread>
#include <vector>

#include "platform/grabbers/sky/sky_source.h"

namespace {

void BM_SkySixteenChannelsTwoCores(benchmark::State& state) {
    grabbers::sky::SkyConfig config;
    config.cameras.clear();
    for (int c = 0; c < 16; ++c) config.cameras.push_back(101 + c);
    config.meteorIntervalSeconds = 2.0;  // busier than a real sky, so meteors are in the cost
    config.firstMeteorSeconds = 0.0;
    grabbers::sky::SkySource sky(config, 1797282185000LL);
    std::vector<std::vector<uint8_t>> frames(16, std::vector<uint8_t>(640 * 480));
    int64_t n = 0;
    for (auto _ : state) {
        auto half = [&](int first) {
            for (int c = first; c < 16; c += 2) sky.RenderFrame(c, n, frames[c].data());
        };
        std::thread other(half, 1);
        half(0);
        other.join();
        benchmark::DoNotOptimize(frames[0].data());
        ++n;
    }
    state.counters["x_realtime"] = benchmark::Counter(
        static_cast<double>(state.iterations()) / 30.0, benchmark::Counter::kIsRate);
    state.counters["frames_per_s"] = benchmark::Counter(static_cast<double>(state.iterations()) * 16.0,
                                                        benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SkySixteenChannelsTwoCores)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
