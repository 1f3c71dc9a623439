// The shower association rule; see shower_association.h.
#include "common/showers/shower_association.h"

using common::detections::FTPMaxSegments;
using common::detections::FTPMeteorRecord;

namespace common::showers {

ShowerAssociation AssociateShower(const FTPMeteorRecord& track, double jd, double latitudeDeg,
                                  double longitudeWestDeg, const IMOshowerRecord* showers,
                                  int32_t showerCount, const ShowerAssociationTiming& timing,
                                  const std::function<void(int32_t)>& aboveHorizon) {
    ShowerAssociation best;
    const int32_t n = track.segments;
    // A zero frame rate would divide by zero in segmentTime; such tracks, and tracks with too few
    // or too many segments, skip the distance test.
    const bool fits = n >= 2 && n <= FTPMaxSegments && track.frameRate > 0.0;
    // With chart timing the first segment's frame becomes time zero, so jd is taken as that
    // segment's time.
    const double origin = timing.fromFirstSegment && n > 0 ? track.frame[0] : 0.0;
    const double deg = timing.segmentDegreesPerRadian;
    auto segmentTime = [&](int32_t k) {
        return jd + (track.frame[k] - origin) / track.frameRate / 86400.0;
    };

    for (int32_t k = 0; k < showerCount; ++k) {
        const IMOshowerRecord& shower = showers[k];
        double elevation = 0.0, azimuth = 0.0;
        if (RadiantAltAzim(jd, latitudeDeg, longitudeWestDeg, shower.currentRA, shower.currentDec,
                           elevation, azimuth) != 1)
            continue;
        // The callback runs before the fits test, so showers above the horizon are reported even
        // for tracks that cannot be associated.
        if (aboveHorizon) aboveHorizon(k);
        if (!fits) continue;

        const int32_t first = 1, last = n - 2;
        double apparentRA = 0.0, apparentDec = 0.0, apparentVelocity = 0.0;
        // Dividing the west-positive longitude by a negative factor gives east-positive radians;
        // latitude and longitude use 57.296 whatever the timing.
        ZenithAttraction(shower.currentRA, shower.currentDec, shower.further[1], segmentTime(first),
                         latitudeDeg / kAssociationDegreesPerRadian,
                         longitudeWestDeg / -kAssociationDegreesPerRadian, apparentRA, apparentDec,
                         apparentVelocity);
        // The angles and the largest distance go through the timing's degree factor; e.g. a first
        // further value of 2 gives (2 + 1.5) / 57.296, about 0.061 rad.
        const double distance = TrackRadiantDistances(
            segmentTime(first), track.ra[first] / deg, track.dec[first] / deg,
            track.elevation[first] / deg, segmentTime(last), track.ra[last] / deg,
            track.dec[last] / deg, track.elevation[last] / deg, apparentVelocity, apparentRA,
            apparentDec, (shower.further[0] + 1.5) / deg,
            (shower.further[4] + shower.further[5]) / 2.0);
        // Only a strictly closer shower replaces the best, so a tie keeps the earlier one;
        // kShowerNoFitDistance caps the accepted distances.
        if (distance >= 0.0 && distance < best.distance) {
            best.index = k;
            best.distance = distance;
            best.radiantElevation = elevation;
        }
    }
    return best;
}

int32_t ShowerOfTrackWithoutZenithAttraction(const FTPMeteorRecord& track, double T, double ffJulianDate,
                                             double latitudeDeg, double longitudeWestDeg,
                                             const IMOshowerRecord* showers, int32_t count) {
    const int32_t n = track.segments;
    // Tracks of fewer than three points return -1 before any shower is visited.
    if (n < 3) return -1;
    const double factor = kAssociationDegreesPerRadian;
    auto time = [&](int32_t k) { return ffJulianDate + track.frame[k] / track.frameRate / 86400.0; };
    int32_t best = -1;
    double bestDistance = kShowerNoFitDistance;
    for (int32_t k = 0; k < count; ++k) {
        const IMOshowerRecord& s = showers[k];
        double elevation = 0, azimuth = 0;
        // The horizon test uses T, while the segment times come from ffJulianDate.
        if (RadiantAltAzim(T, latitudeDeg, longitudeWestDeg, s.currentRA, s.currentDec, elevation, azimuth) != 1) {
            continue;
        }
        // The shower's current radiant and its geocentric velocity go in unchanged, with no
        // apparent-radiant correction.
        const double d = TrackRadiantDistances(
            time(1), track.ra[1] / factor, track.dec[1] / factor, track.elevation[1] / factor, time(n - 2),
            track.ra[n - 2] / factor, track.dec[n - 2] / factor, track.elevation[n - 2] / factor, s.further[1],
            s.currentRA, s.currentDec, (s.further[0] + 1.5) / factor, (s.further[4] + s.further[5]) / 2.0);
        if (d >= 0.0 && d < bestDistance) {
            bestDistance = d;
            best = k;
        }
    }
    return best;
}

}  // namespace common::showers
