// What the upload check and the archives cost on a night's FF files: the MD5 digest of a file
// and the zip of a folder of FF files at the archives' compression level, in MB/s of FF data.
//
// The FF files are made once by the capture core's compression on simulated sky (640 x 480,
// 256 frames a block, four cameras), so their content compresses as a real night's does.
// Counters:
//   MB_per_s     FF megabytes (10^6 bytes) digested or zipped per second, on one core
//   target_MB_s  the speed each must reach: MD5 400; zip 20, so that a four-camera night of
//                about 20 GB archives in under 20 minutes
//   ratio        zip size / FF size
// The zip runs at the archives' level first, then at levels 1 and 6 for comparison.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "lib/capture/ff_block.h"
#include "platform/grabbers/sky/sky_source.h"
#include "platform/net/md5.h"
#include "platform/zip/zip_archive.h"

namespace fs = std::filesystem;

namespace {

constexpr int kRows = 480, kCols = 640, kBlock = 256, kCameras = 4, kBlocksPerCamera = 2;

struct NightFiles {
    std::string folder;
    std::vector<std::string> paths;
    int64_t bytes = 0;

    NightFiles() {
        folder = (fs::temp_directory_path() / ("orvi_archive_bench_" + std::to_string(getpid()))).string() + "/";
        fs::create_directories(folder);
        grabbers::sky::SkyConfig sky;
        sky.rows = kRows;
        sky.cols = kCols;
        sky.cameras.clear();
        for (int c = 0; c < kCameras; ++c) sky.cameras.push_back(101 + c);
        grabbers::sky::SkySource source(sky, 0);
        std::vector<uint8_t> frame(static_cast<size_t>(kRows * kCols));
        for (int c = 0; c < kCameras; ++c) {
            capture::FFBlock block;
            block.Setup(kRows, kCols, kBlock, 101 + c, 2, folder, 29.97);
            for (int n = 0; n < kBlock * kBlocksPerCamera; ++n) {
                source.RenderFrame(c, n, frame.data());
                block.Compress(frame.data(), n);
                if ((n + 1) % kBlock != 0) continue;
                std::string name, error;
                if (block.Products() && block.Write(&name, &error)) paths.push_back(folder + name);
            }
        }
        for (const std::string& p : paths) bytes += static_cast<int64_t>(fs::file_size(p));
    }
    ~NightFiles() {
        std::error_code ec;
        fs::remove_all(folder, ec);
    }
};

NightFiles& Files() {
    static NightFiles files;
    return files;
}

void Report(benchmark::State& state, int64_t bytes, double target) {
    state.SetBytesProcessed(bytes);
    state.counters["MB_per_s"] = benchmark::Counter(static_cast<double>(bytes) / 1e6, benchmark::Counter::kIsRate);
    state.counters["target_MB_s"] = target;
}

void BM_MD5OfFFFiles(benchmark::State& state) {
    NightFiles& files = Files();
    int64_t bytes = 0;
    for (auto _ : state) {
        for (const std::string& p : files.paths) benchmark::DoNotOptimize(net::MD5(p));
        bytes += files.bytes;
    }
    Report(state, bytes, 400);
}
BENCHMARK(BM_MD5OfFFFiles)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ZipOfFFFiles(benchmark::State& state) {
    NightFiles& files = Files();
    const std::string zipPath = files.folder + "../orvi_archive_bench_" + std::to_string(getpid()) + ".zip";
    int64_t bytes = 0, zipped = 0;
    for (auto _ : state) {
        fs::remove(zipPath);
        zipfile::ZipWriter zip;
        zip.SetCompressionLevel(static_cast<int>(state.range(0)));
        std::string error;
        if (!zip.Create(zipPath, &error) || !zip.AddFiles(files.folder, "*.bin", &error) || !zip.Save(&error)) {
            state.SkipWithError(error.c_str());
            break;
        }
        bytes += files.bytes;
        zipped = static_cast<int64_t>(fs::file_size(zipPath));
    }
    fs::remove(zipPath);
    Report(state, bytes, 20);
    state.counters["ratio"] = files.bytes > 0 ? static_cast<double>(zipped) / static_cast<double>(files.bytes) : 0;
    state.counters["ff_files"] = static_cast<double>(files.paths.size());
}
BENCHMARK(BM_ZipOfFFFiles)->Arg(zipfile::kDefaultLevel)->Arg(1)->Arg(6)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
