#include "platform/grabbers/sky/sky_ff_file.h"

#include <cmath>
#include <cstdio>
#include <iostream>

#include "common/astro/calendar_date.h"
#include "common/ff/ff_file.h"
#include "common/text/path_utils.h"
#include "platform/grabbers/sky/sky_source.h"
#include "base/clock.h"
#include "base/console.h"

using common::ff::FFcompressionState;
using common::ff::FFproductsMade;
using common::ff::FFwriteDone;
using common::ff::MTPcompression_UChar_Compress;
using common::ff::MTPcompression_UChar_FileWrite;
using common::ff::MTPcompression_UChar_MemCleanup;
using common::ff::MTPcompression_UChar_MemReset;
using common::ff::MTPcompression_UChar_MemSetup;
using common::ff::MTPcompression_UChar_Products;
using common::text::AppendBackslash;

namespace grabbers::sky {

int64_t SkyBlockMiddleUnixMs(int64_t startUnixMs, double frameRate) {
    return startUnixMs + std::llround(128.5 / frameRate * 1000.0);
}

std::string RenderSkyFFfile(const SkyConfig& given, int channel, int64_t startUnixMs, const std::string& folder,
                            std::string* error) {
    SkyConfig config = given;
    if (config.stillUnixMs < 0) config.stillUnixMs = SkyBlockMiddleUnixMs(startUnixMs, config.frameRate);
    if (channel < 0 || channel >= config.Channels()) {
        if (error) *error = "no channel " + std::to_string(channel + 1);
        return "";
    }
    const int camera = config.cameras[static_cast<size_t>(channel)];
    SkySource sky(config, startUnixMs);
    FFcompressionState state;
    MTPcompression_UChar_MemReset(&state);
    MTPcompression_UChar_MemSetup(config.rows, config.cols, kSkyFFblockFrames, camera, 1, 0, config.frameRate,
                                  folder.c_str(), &state);
    std::vector<uint8_t> frame(static_cast<size_t>(config.rows) * config.cols);
    for (int n = 0; n < kSkyFFblockFrames; ++n) {
        sky.RenderFrame(channel, n, frame.data());
        MTPcompression_UChar_Compress(config.rows, config.cols, frame.data(), n, &state);
    }
    // The block is named for its own start, not for the moment it was drawn.
    os::UtcTime t = os::UtcFromUnixMilliseconds(startUnixMs);
    char name[64];
    std::snprintf(name, sizeof name, "FF_%06d_%04d%02d%02d_%02d%02d%02d_%03d_0000000.bin", camera, t.year, t.month,
                  t.day, t.hour, t.minute, t.second, t.millisecond);
    std::snprintf(state.path, sizeof state.path, "%s%s", folder.c_str(), name);
    std::snprintf(state.name, sizeof state.name, "%s", name);
    std::string written;
    bool ok = MTPcompression_UChar_Products(&state) == FFproductsMade &&
              MTPcompression_UChar_FileWrite(&state, &written) == FFwriteDone;
    MTPcompression_UChar_MemCleanup(&state);
    if (!ok) {
        if (error) *error = "cannot write " + folder + name;
        return "";
    }
    return folder + name;
}

namespace {

int Usage() {
    std::cerr << "usage: skyff [--pal] <FF folder> <camera> <UT start YYYYMMDD_hhmmss>\n";
    return 2;
}

bool ParseStart(const std::string& text, int64_t& unixMs) {
    int y, mo, d, h, mi, s;
    char tail = 0;
    if (text.size() != 15 || std::sscanf(text.c_str(), "%4d%2d%2d_%2d%2d%2d%c", &y, &mo, &d, &h, &mi, &s, &tail) != 6)
        return false;
    if (mo < 1 || mo > 12 || d < 1 || d > 31 || h > 23 || mi > 59 || s > 59 || y < 1970) return false;
    unixMs = ((common::astro::DaysFromCivil(y, mo, d) * 24 + h) * 60 + mi) * 60000LL + s * 1000LL;
    return true;
}

}  // namespace

int RunSkyFF(const std::vector<std::string>& args) {
    SkyConfig config = ApplySkyEnvironment(SkyConfig{});
    size_t i = 0;
    bool pal = false;
    if (i < args.size() && args[i] == "--pal") {
        pal = true;
        ++i;
    }
    if (args.size() != i + 3) return Usage();
    std::string folder = args[i];
    if (folder.empty()) return Usage();
    AppendBackslash(folder);
    char* end = nullptr;
    long camera = std::strtol(args[i + 1].c_str(), &end, 10);
    if (args[i + 1].empty() || *end != '\0' || camera < 0 || camera > 999999) return Usage();
    int64_t start = 0;
    if (!ParseStart(args[i + 2], start)) return Usage();
    config.rows = pal ? 576 : 480;
    config.cols = pal ? 704 : 640;
    config.frameRate = pal ? 25.0 : 30.0;
    config.cameras = {static_cast<int>(camera)};
    std::string error;
    std::string path = RenderSkyFFfile(config, 0, start, folder, &error);
    if (path.empty()) {
        std::cerr << "skyff: " << error << "\n";
        return 3;
    }
    os::ConsoleWrite(path + "\n");
    return 0;
}

}  // namespace grabbers::sky
