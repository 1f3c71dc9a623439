#include "platform/grabbers/sky/sky_cal_file.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "common/cal/plate_model.h"
#include "platform/grabbers/sky/sky_channel.h"

using common::cal::CALrecord;
using common::cal::CALstar;
using common::cal::Polyxy2Standard;

namespace grabbers::sky {
namespace {

// The brightest simulated stars on the image at the calibration time become the file's star
// table, as a real calibration lists the stars it was fitted on. Besides documenting the fit,
// the table gives the file the size that the capture programs expect of a real CAL file.
void FillStarTable(const SkyConfig& config, int channel, int64_t unixMs, CALrecord& cal) {
    constexpr size_t kStarsListed = 40;
    SkyChannel sky(config, channel, unixMs, std::make_shared<const SkyNoisePool>(config));
    std::vector<SkyStar> stars = sky.StarsAt(0);
    std::sort(stars.begin(), stars.end(),
              [](const SkyStar& a, const SkyStar& b) { return a.magnitude < b.magnitude; });
    if (stars.size() > kStarsListed) stars.resize(kStarsListed);
    cal.nstars = 0;
    for (const SkyStar& star : stars) {
        if (star.level <= 0.0) continue;
        CALstar& row = cal.stars[static_cast<size_t>(cal.nstars++)];
        row.ra = star.raDeg;
        row.dec = star.decDeg;
        row.row = star.row;
        row.col = star.col;
        Polyxy2Standard(cal, star.col, star.row, row.xstd, row.ystd);
        row.V = star.magnitude;
        row.passbandMag = star.magnitude;
        row.logInt = std::log10(star.level);
        row.logFlux = row.logInt;
        row.flux = static_cast<int32_t>(star.level);
        row.apertureSum = static_cast<int32_t>(star.level);
    }
}

}  // namespace

std::string WriteSkyCalFile(const std::string& folder, const SkyConfig& config, int channel, int64_t unixMs,
                            const SkyCalSite& site, std::string* error) {
    SkyPlate plate = SkyChannelPlate(config, channel, unixMs);
    CALrecord cal = SkyPlateCalRecord(plate, config.cameras.at(static_cast<size_t>(channel)), unixMs,
                                      config.frameRate, site);
    common::cal::CALcameraParameters camera;
    camera.cameraDescription = "Simulated sky camera";
    camera.lensDescription = "Simulated lens";
    camera.focalLength = 6.0;
    camera.focalRatio = 1.2;
    camera.pixelPitchH = 8.6;
    camera.pixelPitchV = 8.3;
    camera.spectralV = 1.0;
    camera.gamma = 1.0;
    // Photometry the sky's star levels roughly follow: level 250 x 10^(-0.25 (m - 0.5)).
    cal.A = 10.0;
    cal.B = -2.5;
    cal.C = -4.0;
    cal.D = 1.0;
    FillStarTable(config, channel, unixMs, cal);
    common::cal::CALphotometricLimits limits{1.2, 6.0};
    std::string path = folder + common::cal::CALfileName(cal);
    if (!common::cal::WriteCALtext(path, cal, camera, limits, error)) return "";
    return path;
}

}  // namespace grabbers::sky
