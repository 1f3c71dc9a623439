#pragma once
// The simulated camera of the calibration programs' tests: camera 42 at latitude 45 N,
// longitude 75 W, looking to azimuth 160 at elevation 50 with a level horizon, 0.8 stars per
// square degree, a noiseless sky and a cubic radial distortion (1.3 % at 400 pixels).
#include "platform/grabbers/sky/sky_config.h"

namespace caltest {

inline grabbers::sky::SkyConfig SkyFieldConfig() {
    grabbers::sky::SkyConfig c;
    c.seed = 5;
    c.cameras = {42};
    c.starDensity = 0.8;
    c.noiseSigma = 0.0;
    c.meteorIntervalSeconds = 0.0;
    c.pointingAzDeg = 160.0;
    c.pointingElDeg = 50.0;
    c.siteLatitudeDeg = 45.0;
    c.siteLongitudeWestDeg = 75.0;
    c.distortion = 8.0e-8;
    return c;
}

}  // namespace caltest
