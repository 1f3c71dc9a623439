#pragma once
// The extracts' shower test of a track: the association without zenith attraction, from the
// track's second to its second-to-last point, timed from the FF file's start.
#include <cstdint>

#include "common/ftp_detectinfo.h"
#include "common/showers.h"

namespace extract {

// The index of the shower whose radiant (above the horizon at T, for the site at latitude and
// longitude +west in degrees) lies nearest the track's great circle within its limits, or -1.
// Segment k is timed ffJulianDate + frame[k] / frame rate / 86400; degrees are divided by
// 57.296. Tracks of fewer than 3 points have no direction: -1.
int32_t ShowerOfTrack(const FTPMeteorRecord& track, double T, double ffJulianDate, double latitudeDeg,
                      double longitudeWestDeg, const IMOshowerRecord* showers, int32_t count);

}  // namespace extract
