/*
 * Builds the simulated sky's configuration from environment settings and works out each channel's
 * plate (centre RA, Dec and roll) at a given time. Settings that are absent or not numbers leave
 * the defaults untouched, and a few are accepted only within a range. A plate comes from one of
 * two paths. A camera pointed by azimuth and elevation is converted to RA and Dec through sidereal
 * time at the site. Otherwise, fixed per-channel spreads in RA and Dec are used, with RA advancing
 * at the Earth's rotation rate.
 */
#include "platform/grabbers/sky/sky_config.h"

#include <cmath>
#include <cstdlib>

#include "common/astro/time_coords.h"
#include "base/clock.h"
#include "base/env_number.h"

using common::astro::AzimElev2RADec;
using common::astro::JulianDateTime;
using common::astro::LocalSiderealTime;
using common::astro::RADec2Standard;

namespace grabbers::sky {
namespace {

bool EnvNumber(const char* name, double& out) {
    // The value is written only when the setting parses, so callers keep their default otherwise.
    const std::optional<double> value = os::EnvDouble(name);
    if (value) out = *value;
    return value.has_value();
}

}  // namespace

SkyConfig ApplySkyEnvironment(SkyConfig c) {
    double v = 0.0;
    // A negative seed is ignored.
    if (const std::optional<int64_t> seed = os::EnvInteger("ORVI_SKY_SEED"); seed && *seed >= 0)
        c.seed = static_cast<uint64_t>(*seed);
    if (const char* path = std::getenv("ORVI_SKY_TRUTH_LOG"); path != nullptr) c.truthLogPath = path;
    if (EnvNumber("ORVI_SKY_METEOR_INTERVAL_S", v)) c.meteorIntervalSeconds = v;
    if (EnvNumber("ORVI_SKY_FIRST_METEOR_S", v)) c.firstMeteorSeconds = v;
    if (EnvNumber("ORVI_SKY_BACKGROUND", v)) c.background = v;
    if (EnvNumber("ORVI_SKY_NOISE", v)) c.noiseSigma = v;
    if (EnvNumber("ORVI_SKY_STAR_DENSITY", v)) c.starDensity = v;
    // Only a positive field width is accepted.
    if (EnvNumber("ORVI_SKY_FOV_DEG", v) && v > 0.0) c.fovWidthDeg = v;
    if (EnvNumber("ORVI_SKY_AZ_DEG", v)) c.pointingAzDeg = v;
    if (EnvNumber("ORVI_SKY_EL_DEG", v)) c.pointingElDeg = v;
    if (EnvNumber("ORVI_SKY_LAT_DEG", v)) c.siteLatitudeDeg = v;
    if (EnvNumber("ORVI_SKY_LON_WEST_DEG", v)) c.siteLongitudeWestDeg = v;
    if (EnvNumber("ORVI_SKY_ROLL_DEG", v)) c.rollDeg = v;
    if (EnvNumber("ORVI_SKY_DISTORTION", v)) c.distortion = v;
    // Only non-negative times are accepted, truncated to whole milliseconds.
    if (EnvNumber("ORVI_SKY_STILL_UNIX_MS", v) && v >= 0.0) c.stillUnixMs = static_cast<int64_t>(v);
    return c;
}

SkyPlate SkyChannelPlate(const SkyConfig& config, int channel, int64_t unixMs) {
    // Earth's rotation, radians per second of time.
    constexpr double kOmega = 7.292115424647578e-5;
    // This constant is degrees per radian, so dividing by it converts degrees to radians.
    constexpr double kDeg = 180.0 / 3.14159265358979323846;
    if (config.PointedByAzEl()) {
        // A camera fixed on the ground: its centre's RA and Dec from azimuth and elevation at the
        // time, and the roll that keeps the horizon level (increasing azimuth to the right).
        os::UtcTime t = os::UtcFromUnixMilliseconds(unixMs);
        double jd = JulianDateTime(t.year, t.month, t.day, t.hour, t.minute, t.second, t.millisecond);
        double lst = LocalSiderealTime(jd, config.siteLongitudeWestDeg) / kDeg;
        double lat = config.siteLatitudeDeg / kDeg;
        // Each channel looks 40 degrees further round in azimuth: at azimuth 0, channel 2 points
        // to 80.
        double az = (config.pointingAzDeg + 40.0 * channel) / kDeg, el = config.pointingElDeg / kDeg;
        double ra = 0.0, dec = 0.0, raSide = 0.0, decSide = 0.0, x = 0.0, y = 0.0;
        AzimElev2RADec(az, el, lat, lst, ra, dec);
        AzimElev2RADec(az + 0.5 / kDeg, el, lat, lst, raSide, decSide);
        // A point half a degree further in azimuth, projected about the centre, gives the
        // direction of increasing azimuth on the plate. Its atan2 becomes the roll that puts that
        // direction along +x.
        RADec2Standard(raSide, decSide, ra, dec, x, y);
        SkyPlate plate = MakeSkyPlate(config.rows, config.cols, config.fovWidthDeg, ra * kDeg, dec * kDeg,
                                      std::atan2(y, x) * kDeg + config.rollDeg);
        plate.distortion = config.distortion;
        return plate;
    }
    // Channels look at different parts of the sky: spread in RA and Dec, a little roll each.
    double raDeg = std::fmod(37.5 * channel + static_cast<double>(unixMs) / 1000.0 * kOmega * kDeg, 360.0);
    // Dec cycles through 30, 40, 50 and 60, and roll through 0, 7, 14, 21 and 28 degrees, before
    // the configured roll is added.
    double decDeg = 30.0 + 10.0 * (channel % 4);
    double rollDeg = 7.0 * (channel % 5);
    SkyPlate plate = MakeSkyPlate(config.rows, config.cols, config.fovWidthDeg, raDeg, decDeg, rollDeg + config.rollDeg);
    plate.distortion = config.distortion;
    return plate;
}

}  // namespace grabbers::sky
