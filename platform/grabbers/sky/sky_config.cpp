#include "platform/grabbers/sky/sky_config.h"

#include <cmath>
#include <cstdlib>

namespace grabbers::sky {
namespace {

bool EnvNumber(const char* name, double& out) {
    const char* text = std::getenv(name);
    if (text == nullptr || *text == '\0') return false;
    char* end = nullptr;
    double v = std::strtod(text, &end);
    if (end == text) return false;
    out = v;
    return true;
}

}  // namespace

SkyConfig ApplySkyEnvironment(SkyConfig c) {
    double v = 0.0;
    if (const char* seed = std::getenv("ORVI_SKY_SEED"); seed != nullptr && *seed != '\0') {
        char* end = nullptr;
        unsigned long long s = std::strtoull(seed, &end, 10);
        if (end != seed) c.seed = s;
    }
    if (const char* path = std::getenv("ORVI_SKY_TRUTH_LOG"); path != nullptr) c.truthLogPath = path;
    if (EnvNumber("ORVI_SKY_METEOR_INTERVAL_S", v)) c.meteorIntervalSeconds = v;
    if (EnvNumber("ORVI_SKY_FIRST_METEOR_S", v)) c.firstMeteorSeconds = v;
    if (EnvNumber("ORVI_SKY_BACKGROUND", v)) c.background = v;
    if (EnvNumber("ORVI_SKY_NOISE", v)) c.noiseSigma = v;
    if (EnvNumber("ORVI_SKY_STAR_DENSITY", v)) c.starDensity = v;
    if (EnvNumber("ORVI_SKY_FOV_DEG", v) && v > 0.0) c.fovWidthDeg = v;
    return c;
}

SkyPlate SkyChannelPlate(const SkyConfig& config, int channel, int64_t unixMs) {
    // Earth's rotation, radians per second of time.
    constexpr double kOmega = 7.292115424647578e-5;
    constexpr double kDeg = 180.0 / 3.14159265358979323846;
    // Channels look at different parts of the sky: spread in RA and Dec, a little roll each.
    double raDeg = std::fmod(37.5 * channel + static_cast<double>(unixMs) / 1000.0 * kOmega * kDeg, 360.0);
    double decDeg = 30.0 + 10.0 * (channel % 4);
    double rollDeg = 7.0 * (channel % 5);
    return MakeSkyPlate(config.rows, config.cols, config.fovWidthDeg, raDeg, decDeg, rollDeg);
}

}  // namespace grabbers::sky
