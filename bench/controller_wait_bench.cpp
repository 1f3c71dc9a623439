// What the controller's window costs while a launch step waits for a program: the processor
// time of the whole controller process per second of waiting, with the window live (events
// handled, a pause of at most 50 ms between looks at the child).
//
// Each iteration starts the recorder stand-in (built beside this benchmark) sleeping for two
// seconds through the launch step of an offscreen OrviGUI form, and measures the process's
// processor time over the wait.
// Counters:
//   core_fraction_waiting   processor seconds per second of waiting (target: below 0.01)
#include <benchmark/benchmark.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>

#include "controller/orvi_gui.h"
#include "lib/station/launch.h"
#include "base/files.h"

namespace {

double ProcessCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + t.tv_nsec * 1e-9;
}

void BM_LaunchStepWait(benchmark::State& state) {
    namespace fs = std::filesystem;
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    fs::path station = fs::temp_directory_path() / ("orvi_wait_bench_" + std::to_string(getpid())) / "ORVI";
    fs::create_directories(station);
    fs::copy_file(os::ProgramFolder() + "recorder", station / "waiter", fs::copy_options::overwrite_existing);
    setenv("ORVI_RECORDER_waiter", "0 2000", 1);
    orvigui::OrviGui gui(station.string());
    double cpu = 0.0, wall = 0.0;
    for (auto _ : state) {
        double cpuStart = ProcessCpuSeconds();
        auto wallStart = std::chrono::steady_clock::now();
        station::LaunchResult result = gui.Launch("waiter", station::LaunchArguments(), "waiter");
        wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
        cpu += ProcessCpuSeconds() - cpuStart;
        if (!result.started) state.SkipWithError("the recorder could not be started");
    }
    state.counters["core_fraction_waiting"] = wall > 0.0 ? cpu / wall : 0.0;
    fs::remove_all(station.parent_path());
}
BENCHMARK(BM_LaunchStepWait)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
