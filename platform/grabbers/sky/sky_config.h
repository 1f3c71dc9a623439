#pragma once
// What the simulated sky draws, for every channel of one simulated device.
//
// A program chooses the simulated sky only when told to (its own setting); these values then
// shape the sky. Every field has a default; ApplySkyEnvironment() lets a test or the demo change
// them without touching the program:
//   ORVI_SKY_SEED               seed of stars, noise and meteors (unsigned integer)
//   ORVI_SKY_TRUTH_LOG          path of the meteor truth log (sky_truth_log.h); empty: none
//   ORVI_SKY_METEOR_INTERVAL_S  mean seconds between meteors on one channel; 0 or less: none
//   ORVI_SKY_FIRST_METEOR_S     seconds from the sky's start before the first meteor may begin
//   ORVI_SKY_BACKGROUND         sky level (0..255)
//   ORVI_SKY_NOISE              standard deviation of the frame noise (levels)
//   ORVI_SKY_STAR_DENSITY       stars per square degree
//   ORVI_SKY_FOV_DEG            field width of every camera, degrees
//   ORVI_SKY_AZ_DEG, ORVI_SKY_EL_DEG   point channel 1 by azimuth (east of north) and elevation,
//                               degrees, with a level horizon (channel c turns 40 c degrees more
//                               in azimuth); without both, the channels look at fixed declinations
//   ORVI_SKY_LAT_DEG, ORVI_SKY_LON_WEST_DEG   the site of that pointing, degrees
//   ORVI_SKY_ROLL_DEG           a roll added to the level horizon, degrees
//   ORVI_SKY_DISTORTION         radial distortion k: a pixel r from the centre is drawn where the
//                               linear plate puts r (1 + k r^2); the plate is then of order 3
//   ORVI_SKY_STILL_UNIX_MS      hold the star field still as it stands at this UT (ms since 1970)
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/grabbers/sky/sky_plate.h"

namespace grabbers::sky {

struct SkyConfig {
    uint64_t seed = 1;
    int rows = 480;
    int cols = 640;
    double frameRate = 30.0;
    std::vector<int> cameras{1};           // camera number of each channel; size = channels
    double fovWidthDeg = 40.0;
    double starDensity = 0.2;              // per square degree (about magnitude 6.5)
    double background = 30.0;
    double noiseSigma = 3.0;
    double meteorIntervalSeconds = 20.0;
    double firstMeteorSeconds = 2.0;
    std::string truthLogPath;
    double pointingAzDeg = std::nan("");   // both set: pointing by azimuth and elevation
    double pointingElDeg = std::nan("");
    double siteLatitudeDeg = 0.0;
    double siteLongitudeWestDeg = 0.0;
    double rollDeg = 0.0;                  // added to the level horizon's roll
    double distortion = 0.0;               // per pixel squared
    int64_t stillUnixMs = -1;              // >= 0: the star field as it stands at this UT
    bool PointedByAzEl() const { return std::isfinite(pointingAzDeg) && std::isfinite(pointingElDeg); }
    int Channels() const { return static_cast<int>(cameras.size()); }
};

// The config with every ORVI_SKY_* setting that is present applied over it. A setting that is
// present but not a number is ignored.
SkyConfig ApplySkyEnvironment(SkyConfig config);

// Where channel c looks: its plate at the given UT (milliseconds since 1970). The cameras stand
// still on the ground, so the plate centre's RA follows the Earth's rotation (and the stars drift
// across the image as they do for a real camera); Dec and roll stay.
SkyPlate SkyChannelPlate(const SkyConfig& config, int channel, int64_t unixMs);

}  // namespace grabbers::sky
