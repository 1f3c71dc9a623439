// Speed of the per-frame compression step: nanoseconds per pixel-frame for the reference
// kernel and the run-time chosen fast path (and every SIMD kernel this processor has), on
// 640 x 480 frames, N = 256, with realistic content: noise around a sky background, a few
// saturated stars and a patch of flat pixels (ties). Prints the ratio and checks, on one
// block, that the fast path's planes and tie counter equal the reference's.
//
//   bin/ff_compress_bench [--benchmark_min_time=2]
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "common/ff/ff_compression.h"

using common::ff::FFcompressionState;
using common::ff::FFdefaultKernel;
using common::ff::FFkernel;
using common::ff::FFkernelAvailable;
using common::ff::FFkernelName;
using common::ff::FFproducts;
using common::ff::FFproductsFree;
using common::ff::FFuseKernel;
using common::ff::MTPcompression_UChar_Compress;
using common::ff::MTPcompression_UChar_MemCleanup;
using common::ff::MTPcompression_UChar_MemReset;
using common::ff::MTPcompression_UChar_MemSetup;
using common::ff::MTPcompression_UChar_Products;

namespace {

constexpr int32_t kRows = 480;
constexpr int32_t kCols = 640;
constexpr int32_t kFrames = 256;
constexpr size_t kPixels = static_cast<size_t>(kRows) * kCols;
constexpr int kDistinctFrames = 97;  // prime, so the cycle does not line up with the blocks

// Frames made once: background 30..50 with a gentle gradient, gaussian noise (sigma 2.5),
// ten saturated stars, a 40 x 40 flat patch, and a moving bright streak.
const std::vector<std::vector<uint8_t>>& Frames() {
    static const std::vector<std::vector<uint8_t>> frames = [] {
        std::vector<std::vector<uint8_t>> made(kDistinctFrames, std::vector<uint8_t>(kPixels));
        std::mt19937 random(12345);
        std::normal_distribution<double> noise(0.0, 2.5);
        std::uniform_int_distribution<int> row(10, kRows - 10), col(10, kCols - 10);
        std::vector<std::pair<int, int>> stars;
        for (int s = 0; s < 10; ++s) stars.emplace_back(row(random), col(random));
        for (int f = 0; f < kDistinctFrames; ++f) {
            std::vector<uint8_t>& frame = made[f];
            for (int r = 0; r < kRows; ++r)
                for (int c = 0; c < kCols; ++c) {
                    double v = 30.0 + 20.0 * r / kRows + noise(random);
                    frame[static_cast<size_t>(r) * kCols + c] = static_cast<uint8_t>(std::lround(std::fmin(255.0, std::fmax(0.0, v))));
                }
            for (auto [sr, sc] : stars)
                for (int dr = -2; dr <= 2; ++dr)
                    for (int dc = -2; dc <= 2; ++dc) frame[static_cast<size_t>(sr + dr) * kCols + sc + dc] = 255;
            for (int r = 100; r < 140; ++r) std::memset(&frame[static_cast<size_t>(r) * kCols + 300], 60, 40);
            int streakRow = 50 + f * 3;
            for (int c = 100; c < 130; ++c) frame[static_cast<size_t>(streakRow) * kCols + c + f] = 200;
        }
        return made;
    }();
    return frames;
}

void FreeProductSets(FFcompressionState* state) {
    for (FFproducts& set : state->products) set.stage = FFproductsFree;  // no writer in this bench
}

void CompressFrames(benchmark::State& bench, FFkernel kernel) {
    const auto& frames = Frames();
    FFcompressionState state;
    MTPcompression_UChar_MemReset(&state);
    MTPcompression_UChar_MemSetup(kRows, kCols, kFrames, 1, 1, 0, 25.0, "/tmp/", &state);
    if (!FFuseKernel(&state, kernel)) {
        bench.SkipWithError("kernel not available on this processor");
        return;
    }
    int32_t k = 0;
    for (auto _ : bench) {
        MTPcompression_UChar_Compress(kRows, kCols, frames[static_cast<size_t>(k % kDistinctFrames)].data(), k, &state);
        if ((k + 1) % kFrames == 0) {
            MTPcompression_UChar_Products(&state);
            FreeProductSets(&state);
        }
        ++k;
    }
    bench.SetItemsProcessed(bench.iterations() * static_cast<int64_t>(kPixels));  // pixel-frames
    MTPcompression_UChar_MemCleanup(&state);
}

// One block through the reference and through the kernel; true when all planes and the tie
// counter agree.
bool BitIdentical(FFkernel kernel) {
    const auto& frames = Frames();
    FFcompressionState a, b;
    MTPcompression_UChar_MemReset(&a);
    MTPcompression_UChar_MemReset(&b);
    MTPcompression_UChar_MemSetup(kRows, kCols, kFrames, 1, 1, 0, 25.0, "/tmp/", &a);
    MTPcompression_UChar_MemSetup(kRows, kCols, kFrames, 1, 1, 0, 25.0, "/tmp/", &b);
    FFuseKernel(&a, FFkernel::Reference);
    FFuseKernel(&b, kernel);
    for (int32_t k = 0; k < kFrames; ++k) {
        MTPcompression_UChar_Compress(kRows, kCols, frames[static_cast<size_t>(k % kDistinctFrames)].data(), k, &a);
        MTPcompression_UChar_Compress(kRows, kCols, frames[static_cast<size_t>(k % kDistinctFrames)].data(), k, &b);
    }
    MTPcompression_UChar_Products(&a);
    MTPcompression_UChar_Products(&b);
    bool same = a.tieCounter == b.tieCounter && std::memcmp(a.maxpixel, b.maxpixel, kPixels) == 0 &&
                std::memcmp(a.maxframe, b.maxframe, kPixels) == 0 &&
                std::memcmp(a.avepixel, b.avepixel, kPixels) == 0 &&
                std::memcmp(a.stdpixel, b.stdpixel, kPixels) == 0;
    MTPcompression_UChar_MemCleanup(&a);
    MTPcompression_UChar_MemCleanup(&b);
    return same;
}

// Keeps each run's nanoseconds per pixel-frame for the summary.
class SummaryReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.error_occurred || run.iterations == 0) continue;
            nsPerPixelFrame[run.benchmark_name()] =
                run.real_accumulated_time * 1e9 / static_cast<double>(run.iterations) / static_cast<double>(kPixels);
        }
    }
    std::map<std::string, double> nsPerPixelFrame;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    FFkernel fast = FFdefaultKernel();
    std::string fastName = std::string("compress/fast_path_") + FFkernelName(fast);
    benchmark::RegisterBenchmark("compress/reference", CompressFrames, FFkernel::Reference)->UseRealTime();
    benchmark::RegisterBenchmark(fastName.c_str(), CompressFrames, fast)->UseRealTime();
    for (FFkernel other : {FFkernel::SSE2, FFkernel::AVX2})
        if (other != fast && FFkernelAvailable(other))
            benchmark::RegisterBenchmark((std::string("compress/") + FFkernelName(other)).c_str(), CompressFrames, other)
                ->UseRealTime();

    SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    auto reference = reporter.nsPerPixelFrame.find("compress/reference/real_time");
    auto fastRun = reporter.nsPerPixelFrame.find(fastName + "/real_time");
    std::printf("\n640 x 480 frames, N = %d, realistic content\n", kFrames);
    for (const auto& [name, ns] : reporter.nsPerPixelFrame) std::printf("  %-36s %7.3f ns per pixel-frame\n", name.c_str(), ns);
    if (reference != reporter.nsPerPixelFrame.end() && fastRun != reporter.nsPerPixelFrame.end()) {
        std::printf("  reference %.3f ns, fast path (%s) %.3f ns per pixel-frame: %.2f times faster\n", reference->second,
                    FFkernelName(fast), fastRun->second, reference->second / fastRun->second);
    }
    bool identical = true;
    for (FFkernel k : {FFkernel::SSE2, FFkernel::AVX2})
        if (FFkernelAvailable(k)) {
            bool same = BitIdentical(k);
            identical = identical && same;
            std::printf("  %s against reference over one block: %s\n", FFkernelName(k), same ? "bit-identical" : "DIFFERENT");
        }
    return identical ? 0 : 1;
}
