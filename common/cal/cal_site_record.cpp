// The camera site record as a CAL file carries it, in both directions.
#include "common/station/camera_sites.h"
#include "common/cal/plate_model.h"

using common::station::CameraSiteRecord;

namespace common::cal {

namespace {

// The site is reset first, so fields the CAL file does not carry keep their defaults. Latitude and
// longitude go from degrees to radians by dividing by degrees per radian, so 57.29577951 degrees
// becomes 1.0.
void FillSite(const CALrecord& cal, const CALcameraParameters& camera, CameraSiteRecord& site) {
    site = CameraSiteRecord{};
    site.camera = cal.camera;
    site.latitude = cal.latitudeDeg / 57.29577951;
    site.longitude = cal.longitudeDeg / 57.29577951;
    site.height = cal.heightKm;
    site.frameRate = cal.frameRate;
    // The CAL file holds no station name or site code, so both get this fixed text.
    site.stationName = "XX";
    site.siteCode = "XX";
    site.cameraDescription = camera.cameraDescription;
    site.lensDescription = camera.lensDescription;
    site.focalLength = camera.focalLength;
    site.focalRatio = camera.focalRatio;
    site.pixelPitchH = camera.pixelPitchH;
    site.pixelPitchV = camera.pixelPitchV;
    site.spectralB = camera.spectralB;  // as the file holds them
    site.spectralV = camera.spectralV;
    site.spectralR = camera.spectralR;
    site.spectralI = camera.spectralI;
    site.vignetting = camera.vignettingCoef;
    site.gamma = camera.gamma;
}

}  // namespace

// What happens when the file cannot be read is decided by ReadCALrecord.
void ReadCALfile(const std::string& calPath, CALrecord& cal, CameraSiteRecord& site) {
    CALcameraParameters camera;
    ReadCALrecord(calPath, cal, camera);
    FillSite(cal, camera, site);
}

// On failure the site is reset to defaults, so the caller never sees fields left from an earlier
// record. cal is left as TryReadCALrecord left it.
bool TryReadCALfile(const std::string& calPath, CALrecord& cal, CameraSiteRecord& site, std::string* error) {
    CALcameraParameters camera;
    if (!TryReadCALrecord(calPath, cal, camera, error)) {
        site = CameraSiteRecord{};
        return false;
    }
    FillSite(cal, camera, site);
    return true;
}

// Copies only the lens and sensor fields, the ones FormatCALfile takes as camera parameters.
// Position, frame rate and names stay with the site.
CALcameraParameters CALcameraParametersOf(const CameraSiteRecord& site) {
    CALcameraParameters camera;
    camera.cameraDescription = site.cameraDescription;
    camera.lensDescription = site.lensDescription;
    camera.focalLength = site.focalLength;
    camera.focalRatio = site.focalRatio;
    camera.pixelPitchH = site.pixelPitchH;
    camera.pixelPitchV = site.pixelPitchV;
    camera.spectralB = site.spectralB;
    camera.spectralV = site.spectralV;
    camera.spectralR = site.spectralR;
    camera.spectralI = site.spectralI;
    camera.vignettingCoef = site.vignetting;
    camera.gamma = site.gamma;
    return camera;
}

}  // namespace common::cal
