#pragma once
// The shower association of one track: which of the night's active showers, if any, the track
// comes from. One rule for every program that associates tracks (the confirmation and review
// programs, the association list and the sky charts); the programs differ only in how they time
// the segments and which degree factor they turn the segments' angles into radians with.
//
// For each shower of the list, in order:
//   1. `RadiantAltAzim` at the track's time T with the site's latitude and longitude (+west,
//      degrees) and the shower's current radiant; a radiant not above the horizon is passed over.
//   2. `ZenithAttraction` with the radiant, the shower's geocentric velocity (second further
//      value), the time of the track's second segment, the latitude / 57.296 and the longitude
//      / -57.296 (east-positive radians): the apparent radiant and velocity.
//   3. `TrackRadiantDistances` from the second to the second-to-last segment (time, RA, Dec,
//      elevation), with the apparent velocity and radiant, the largest distance (first further
//      value + 1.5 degrees) and the meteor height (mean of the fifth and sixth further values).
//   4. The smallest returned distance that is >= 0 and below 6.283 wins; a later shower replaces
//      the best only when strictly closer.
// A track with fewer than two segments has no second and second-to-last segment: it is
// associated with no shower (the showers above the horizon are still visited).
#include <cstdint>
#include <functional>

#include "common/detections/ftp_detectinfo.h"
#include "common/showers/showers.h"

namespace common::showers {

// The distance that stands for "no shower fits" (radians, about 2 pi).
constexpr double kShowerNoFitDistance = 6.283;
// The degree factor of the latitude and longitude, and of the confirmation programs' angles.
constexpr double kAssociationDegreesPerRadian = 57.296;
// The finer degree factor the sky charts use for the segments' angles and the largest distance.
constexpr double kChartDegreesPerRadian = 57.2957795;

// How a program times the segments and converts their angles.
struct ShowerAssociationTiming {
    // false: segment k is at T + frame[k] / fps / 86400 (the FF file's time plus the frame);
    // true: at T + (frame[k] - frame[0]) / fps / 86400 (T being the first segment's time).
    bool fromFirstSegment = false;
    // Divisor turning the segments' RA, Dec and elevation, and the largest distance, from degrees
    // into radians.
    double segmentDegreesPerRadian = kAssociationDegreesPerRadian;
};

// The confirmation programs' timing: frames counted from the FF file's start, 57.296 throughout.
inline ShowerAssociationTiming ConfirmationTiming() { return {}; }
// The sky charts' timing: frames counted from the first segment, 57.2957795 for the segments.
inline ShowerAssociationTiming ChartTiming() { return {true, kChartDegreesPerRadian}; }

struct ShowerAssociation {
    int32_t index = -1;                      // into the shower list; -1: no shower fits
    double distance = kShowerNoFitDistance;  // radiant to the track's great circle (radians)
    double radiantElevation = 0.0;  // the associated radiant's elevation at T (radians); 0: none
};

// Associates a track (segments' RA, Dec, elevation in degrees; frame numbers; frame rate) seen at
// Julian date `jd` from a site at latitude and longitude (+west) in degrees with the first
// `showerCount` showers of `showers`. `aboveHorizon`, when given, is called with the index of
// every shower whose radiant is above the horizon, in list order (the confirmation program draws
// its radiant dial from it).
ShowerAssociation AssociateShower(const detections::FTPMeteorRecord& track, double jd, double latitudeDeg,
                                  double longitudeWestDeg, const IMOshowerRecord* showers,
                                  int32_t showerCount, const ShowerAssociationTiming& timing,
                                  const std::function<void(int32_t)>& aboveHorizon = {});

// The product tools' shower test, without zenith attraction: for each shower whose radiant is
// above the horizon at T (site latitude and longitude +west in degrees), `TrackRadiantDistances`
// from the track's second to its second-to-last point with the shower's current radiant, its
// velocity (second further value), largest distance (first further value + 1.5 degrees) and
// meteor height (mean of the fifth and sixth further values). Point k is timed
// ffJulianDate + frame[k] / frame rate / 86400; degrees are divided by 57.296. The index of the
// nearest fitting shower (ties keep the earlier one), or -1; tracks of fewer than 3 points have
// no direction: -1.
int32_t ShowerOfTrackWithoutZenithAttraction(const detections::FTPMeteorRecord& track, double T, double ffJulianDate,
                                             double latitudeDeg, double longitudeWestDeg,
                                             const IMOshowerRecord* showers, int32_t count);

}  // namespace common::showers
