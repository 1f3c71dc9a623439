/*
 * Renders one FF block of the simulated sky. A private SkySource, started at the block's start,
 * draws each of the 256 frames of one channel in order into one frame buffer, and each frame goes
 * straight into the FF compression state. The state is then named from the camera and the start
 * time, turned into products and written. The state must be reset and set up before the first
 * frame, named before the products are made, and cleaned up whether or not the write worked.
 */
#include "platform/grabbers/sky/sky_ff_file.h"

#include <cmath>
#include <cstdio>

#include "common/ff/ff_file.h"
#include "platform/grabbers/sky/sky_source.h"
#include "base/clock.h"

using common::ff::FFcompressionState;
using common::ff::FFproductsMade;
using common::ff::FFwriteDone;
using common::ff::MTPcompression_UChar_Compress;
using common::ff::MTPcompression_UChar_FileWrite;
using common::ff::MTPcompression_UChar_MemCleanup;
using common::ff::MTPcompression_UChar_MemReset;
using common::ff::MTPcompression_UChar_MemSetup;
using common::ff::MTPcompression_UChar_Products;

namespace grabbers::sky {

// At 30 frames per second the middle is 128.5 / 30 * 1000 = 4283.33 ms after the start, rounded to
// 4283.
int64_t SkyBlockMiddleUnixMs(int64_t startUnixMs, double frameRate) {
    return startUnixMs + std::llround(128.5 / frameRate * 1000.0);
}

std::string RenderSkyFFfile(const SkyConfig& given, int channel, int64_t startUnixMs, const std::string& folder,
                            std::string* error) {
    SkyConfig config = given;
    // The config is a copy, so the caller's stays as it was. A still time already set is kept;
    // otherwise every frame shows the star field as it stands at the block's middle.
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
    // The path is the folder and the name joined with nothing between them, so the folder must end
    // with '/'.
    std::snprintf(state.path, sizeof state.path, "%s%s", folder.c_str(), name);
    std::snprintf(state.name, sizeof state.name, "%s", name);
    std::string written;
    bool ok = MTPcompression_UChar_Products(&state) == FFproductsMade &&
              MTPcompression_UChar_FileWrite(&state, &written) == FFwriteDone;
    // Cleanup comes before the result is checked, so the state's memory is released when the
    // products or the write fail too.
    MTPcompression_UChar_MemCleanup(&state);
    if (!ok) {
        if (error) *error = "cannot write " + folder + name;
        return "";
    }
    return folder + name;
}

}  // namespace grabbers::sky
