/*
 * Picks the shower whose radiant best fits one track. Each shower whose radiant RadiantAltAzim
 * does not report as visible (any result but 1) is skipped. The rest are scored by
 * TrackRadiantDistances over the track's inner span, and the smallest score that is not negative
 * and lies below the no-fit distance wins.
 */
#include "tools/extract/shower_test.h"

#include "common/shower_association.h"

namespace extract {

int32_t ShowerOfTrack(const FTPMeteorRecord& track, double T, double ffJulianDate, double latitudeDeg,
                      double longitudeWestDeg, const IMOshowerRecord* showers, int32_t count) {
    const int32_t n = track.segments;
    if (n < 3) return -1;
    const double factor = common::kAssociationDegreesPerRadian;
    auto time = [&](int32_t k) { return ffJulianDate + track.frame[k] / track.frameRate / 86400.0; };
    int32_t best = -1;
    double bestDistance = common::kShowerNoFitDistance;
    for (int32_t k = 0; k < count; ++k) {
        const IMOshowerRecord& s = showers[k];
        double elevation = 0, azimuth = 0;
        if (RadiantAltAzim(T, latitudeDeg, longitudeWestDeg, s.currentRA, s.currentDec, elevation, azimuth) != 1) {
            continue;
        }
        // Both end points of the track are left out: the span runs from point 1 to point n-2, each
        // timed from the FF file's start.
        const double d = TrackRadiantDistances(
            time(1), track.ra[1] / factor, track.dec[1] / factor, track.elevation[1] / factor, time(n - 2),
            track.ra[n - 2] / factor, track.dec[n - 2] / factor, track.elevation[n - 2] / factor, s.further[1],
            s.currentRA, s.currentDec, (s.further[0] + 1.5) / factor, (s.further[4] + s.further[5]) / 2.0);
        // A negative score is passed over. Strict less-than keeps the earlier shower when two
        // score the same.
        if (d >= 0.0 && d < bestDistance) {
            bestDistance = d;
            best = k;
        }
    }
    return best;
}

}  // namespace extract
