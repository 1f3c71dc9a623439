// How many channels of 640 x 480 frames at 30 frames per second the compression and FF writer
// threads sustain without dropping a frame, and what they cost in processor time.
//
// Each iteration is one frame time: a pre-rendered sky frame is handed to every channel, then
// the main thread waits until every compression thread has taken its frame, so no frame is
// dropped and the rate measured is the most the threads can take (not paced by the clock).
// Counters:
//   frame_times_per_s   frame times handled per second; 30 or more means real time
//   realtime_margin     frame_times_per_s / 30
//   cpu_cores_at_30fps  processor time of the whole process per second of real-time capture
//                       (all channels: compression, writing and the hand-over)
#include <benchmark/benchmark.h>
#include <time.h>
#include <unistd.h>

#include <filesystem>
#include <vector>

#include "lib/capture/ff_threads.h"
#include "platform/grabbers/sky/sky_source.h"
#include "base/clock.h"

namespace {

constexpr int kRows = 480, kCols = 640, kBlock = 256, kFramesRendered = 16;

double ProcessCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + t.tv_nsec * 1e-9;
}

void BM_CaptureThreads(benchmark::State& state) {
    const int channels = static_cast<int>(state.range(0));
    namespace fs = std::filesystem;
    fs::path dir = fs::temp_directory_path() / ("orvi_capture_bench_" + std::to_string(getpid()));
    fs::create_directories(dir);
    std::string folder = dir.string() + "/";

    grabbers::sky::SkyConfig sky;
    sky.rows = kRows;
    sky.cols = kCols;
    sky.cameras.assign(static_cast<size_t>(channels), 0);
    for (int c = 0; c < channels; ++c) sky.cameras[static_cast<size_t>(c)] = 100 + c;
    grabbers::sky::SkySource source(sky, 0);
    std::vector<std::vector<uint8_t>> frames(static_cast<size_t>(channels * kFramesRendered),
                                             std::vector<uint8_t>(kRows * kCols));
    for (int c = 0; c < channels; ++c)
        for (int n = 0; n < kFramesRendered; ++n) source.RenderFrame(c, n, frames[static_cast<size_t>(c * kFramesRendered + n)].data());

    capture::CaptureLog log;
    capture::FFlist list;
    capture::CaptureThreads shared(capture::ThreadVariant::One, list, log);
    for (int c = 0; c < channels; ++c) {
        auto channel = std::make_unique<capture::CaptureChannel>();
        channel->index = c;
        channel->camera = 100 + c;
        channel->block.Setup(kRows, kCols, kBlock, channel->camera, 2, folder, 29.97);
        channel->FFdata_ptr.assign(kRows * kCols, 64);
        channel->counter = -1 - c * (kBlock / (channels + 1));
        shared.channels.push_back(std::move(channel));
    }
    capture::StartCaptureThreads(shared, 0);

    int64_t frameTimes = 0, dropped = 0;
    double cpuStart = ProcessCpuSeconds();
    for (auto _ : state) {
        const size_t n = static_cast<size_t>(frameTimes % kFramesRendered);
        for (int c = 0; c < channels; ++c) {
            auto& ch = *shared.channels[static_cast<size_t>(c)];
            const auto& frame = frames[static_cast<size_t>(c) * kFramesRendered + n];
            if (!capture::HandFrame(ch, frame.data(), frame.size())) ++dropped;
        }
        for (auto& ch : shared.channels)
            while (ch->compressionEvent.IsSet()) std::this_thread::yield();
        ++frameTimes;
    }
    double cpu = ProcessCpuSeconds() - cpuStart;
    capture::StopCaptureThreads(shared, 120000);

    state.counters["frame_times_per_s"] = benchmark::Counter(static_cast<double>(frameTimes), benchmark::Counter::kIsRate);
    state.counters["realtime_margin"] =
        benchmark::Counter(static_cast<double>(frameTimes) / 30.0, benchmark::Counter::kIsRate);
    state.counters["cpu_cores_at_30fps"] = frameTimes > 0 ? cpu / static_cast<double>(frameTimes) * 30.0 : 0.0;
    state.counters["dropped"] = static_cast<double>(dropped);
    state.counters["files_written"] = shared.writtenCount.load();
    fs::remove_all(dir);
}

}  // namespace

BENCHMARK(BM_CaptureThreads)->Arg(1)->Arg(4)->Arg(8)->Arg(16)->Iterations(600)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
