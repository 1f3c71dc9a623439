#pragma once
// A track's measured points on the sky: standard coordinates from the camera's plate, RA and
// Dec about the calibration centre carried along by the Earth's rotation since the
// calibration, and azimuth and elevation at the site.
#include <cstdint>

#include "common/cal/cal_file.h"
#include "common/station/camera_sites.h"

namespace common::detections {

struct FTPMeteorRecord;

// The Earth's sidereal rotation, radians per day and per second of time.
constexpr double kRotationPerDay = 6.300387726895508;
constexpr double kRotationPerSecond = 7.292115424647578e-5;
// Radians to degrees for the values written into the detection file.
constexpr double kDegreesPerRadian = 57.2957795;

// The calibration in use for a run of tracks of one camera.
struct SkyCalibration {
    cal::CALrecord cal;
    station::CameraSiteRecord site;      // the CAL file's site: latitude and longitude in radians
    double jdCal = 0.0;         // Julian date of the calibration time
    double perFrame = 0.0;      // rotation per frame, radians: kRotationPerSecond / frame rate
};

// Fills jdCal and perFrame from the record (its frame rate must be above 0).
void PrepareCalibration(SkyCalibration& calibration);

// The rotation of the sky, in radians of RA, between the calibration and a time jdTrack.
double RotationSinceCalibration(const SkyCalibration& calibration, double jdTrack);

// The RA (radians) of the calibration centre at frame `frame` of a track whose FF file starts at
// jdTrack: the CAL file's centre carried along by the rotation since the calibration and by the
// rotation per frame.
double CentreRA(const SkyCalibration& calibration, double jdTrack, double frame);

// Gives every point of the track its RA, Dec, azimuth and elevation (degrees) from the
// calibration, and the CAL file's name. jdTrack is the UT of the track's FF file (its first
// frame); a point at frame f lies f / frame rate seconds later.
void ApplyCalibration(SkyCalibration& calibration, double jdTrack, FTPMeteorRecord& track);

}  // namespace common::detections
