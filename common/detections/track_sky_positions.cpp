/*
 * Turns a track's pixel positions into sky coordinates with one camera calibration.
 * PrepareCalibration must run first, because CentreRA reads the Julian date and per-frame rotation
 * it stores. For each point, ApplyCalibration maps column and row through the plate polynomial to
 * standard coordinates and converts them to RA and Dec about a centre whose RA advances with the
 * sky's rotation up to that point's frame. It then turns RA and Dec into azimuth and elevation at
 * the site from local sidereal time, and writes all four back into the track in degrees.
 */
#include "common/detections/track_sky_positions.h"

#include "common/detections/ftp_detectinfo.h"
#include "common/cal/plate_model.h"
#include "common/astro/time_coords.h"

using common::astro::JulianDateTime;
using common::astro::LocalSiderealTime;
using common::astro::RADec2AzimElev;
using common::astro::Standard2RADec;
using common::cal::CALrecord;
using common::cal::Polyxy2Standard;

namespace common::detections {

void PrepareCalibration(SkyCalibration& calibration) {
    const CALrecord& cal = calibration.cal;
    calibration.jdCal = JulianDateTime(cal.year, cal.month, cal.day, cal.hour, cal.minute,
                                       cal.second, cal.millisecond);
    // Radians per frame: at 25 Hz this is 7.292115e-5 / 25, about 2.9168e-6 rad.
    calibration.perFrame = kRotationPerSecond / cal.frameRate;
}

double RotationSinceCalibration(const SkyCalibration& calibration, double jdTrack) {
    // Example: a track half a day after the calibration gives 0.5 × 6.3004, about 3.1502 rad,
    // slightly more than π because a sidereal day is shorter than a solar one.
    return (jdTrack - calibration.jdCal) * kRotationPerDay;
}

double CentreRA(const SkyCalibration& calibration, double jdTrack, double frame) {
    return calibration.cal.raCenterRad + RotationSinceCalibration(calibration, jdTrack) +
           calibration.perFrame * frame;
}

void ApplyCalibration(SkyCalibration& calibration, double jdTrack, FTPMeteorRecord& track) {
    CALrecord& cal = calibration.cal;
    track.calName = cal.calName;
    // Only the first `segments` entries of the per-point arrays are read and written.
    for (int32_t k = 0; k < track.segments; ++k) {
        const double frame = track.frame[k];
        double xStd = 0.0, yStd = 0.0;
        Polyxy2Standard(cal, track.column[k], track.row[k], xStd, yStd);
        double ra = 0.0, dec = 0.0;
        // The centre is evaluated per point, so a later point in the track uses a centre carried
        // further by perFrame times its frame number.
        Standard2RADec(xStd, yStd, CentreRA(calibration, jdTrack, frame), cal.decCenterRad, ra, dec);
        // Local mean sidereal time at the point's moment, degrees, with the CAL file's
        // (west-positive) longitude: 280.46061837 + 360.98564736629 d + 0.000387933 T^2
        // - T^3 / 3.871e7 - longitude, d days from JD 2451545 and T = d / 36525.
        const double lstDeg = LocalSiderealTime(jdTrack + frame / cal.frameRate / 86400.0,
                                                cal.longitudeDeg);
        double azimuth = 0.0, elevation = 0.0;
        // Latitude comes from the site record, while the sidereal time used the CAL record's
        // longitude; the sidereal time is turned from degrees into radians to match RA and Dec.
        RADec2AzimElev(ra, dec, calibration.site.latitude, lstDeg / kDegreesPerRadian, azimuth,
                       elevation);
        track.ra[k] = ra * kDegreesPerRadian;
        track.dec[k] = dec * kDegreesPerRadian;
        track.azimuth[k] = azimuth * kDegreesPerRadian;
        track.elevation[k] = elevation * kDegreesPerRadian;
    }
}

}  // namespace common::detections
