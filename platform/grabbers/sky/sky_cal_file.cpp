#include "platform/grabbers/sky/sky_cal_file.h"

namespace grabbers::sky {

std::string WriteSkyCalFile(const std::string& folder, const SkyConfig& config, int channel, int64_t unixMs,
                            const SkyCalSite& site, std::string* error) {
    SkyPlate plate = SkyChannelPlate(config, channel, unixMs);
    CALrecord cal = SkyPlateCalRecord(plate, config.cameras.at(static_cast<size_t>(channel)), unixMs,
                                      config.frameRate, site);
    common::CALcameraParameters camera;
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
    common::CALphotometricLimits limits{1.2, 6.0};
    std::string path = folder + common::CALfileName(cal);
    if (!common::WriteCALtext(path, cal, camera, limits, error)) return "";
    return path;
}

}  // namespace grabbers::sky
