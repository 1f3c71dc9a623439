// Ranges and magnitudes of a track through its camera's photometric calibration.
//
// Range: distance along the line of sight from the site to a shell 90 km above a 6378 km
// sphere (km). Magnitudes: the CAL file's two fits in logI - logVig, where I is the segment
// intensity scaled to a range of 100 km and Vig the cos^4 vignetting at the segment's
// distance from the plate centre. A segment without a positive intensity has no magnitude:
// it keeps NoMagnitude and adds nothing to the peak or integrated values.
#include <algorithm>
#include <cmath>

#include "common/detections/ftp_detectinfo.h"
#include "common/cal/plate_model.h"

using common::detections::FTPMeteorRecord;

namespace common::cal {

void TrackPhotometry(FTPMeteorRecord& track, const std::string& calPath) {
    CALrecord cal;
    CALcameraParameters camera;
    ReadCALrecord(calPath, cal, camera);

    const int segments = std::clamp<int>(track.segments, 0, static_cast<int>(track.range.size()));
    const double R = 6378.0 + cal.heightKm;
    for (int k = 0; k < segments; ++k) {
        const double s = R * std::sin(track.elevation[k] * 3.14159265359 / 180.0);
        track.range[k] = std::sqrt(s * s + 41835024.0 - R * R) - s;
    }

    track.peakMagnitude1 = track.peakMagnitude2 = NoMagnitude;
    double sum = 0.0;
    for (int k = 0; k < segments; ++k) {
        track.magnitude1[k] = track.magnitude2[k] = NoMagnitude;
        const double dr = track.row[k] - cal.rowcen, dc = track.column[k] - cal.colcen;
        const double rpix = std::sqrt(dr * dr + dc * dc);
        const double vig = std::pow(std::cos(rpix * camera.vignettingCoef / 57.29577951), 4);
        const double I100 = track.range[k] * track.intensity[k] * track.range[k] / 10000.0;
        if (!(I100 > 0.0) || !(vig > 0.0)) continue;
        const double X = std::log10(I100) - std::log10(vig);
        sum += I100 / vig;
        track.magnitude1[k] = cal.A + cal.B * X;
        track.magnitude2[k] = -2.5 * (cal.C + cal.D * X);
        track.peakMagnitude1 = std::min(track.peakMagnitude1, track.magnitude1[k]);
        track.peakMagnitude2 = std::min(track.peakMagnitude2, track.magnitude2[k]);
    }
    if (sum > 0.0) {
        const double S = std::log10(sum);
        track.integratedMagnitude1 = cal.A + cal.B * S;
        track.integratedMagnitude2 = -2.5 * (cal.C + cal.D * S);
    } else {
        track.integratedMagnitude1 = track.integratedMagnitude2 = NoMagnitude;
    }
}

}  // namespace common::cal
