#pragma once
// The night of a SkyPlot run: the local midnight its charts are timed by, and which shower a
// track belongs to.
#include <cstdint>
#include <string>

#include "common/detections/ftp_detectinfo.h"
#include "common/showers/showers.h"

namespace skyplot {

// The whole hour nearest the local solar midnight (the sun's RA opposite the local sidereal
// time) within half a day of the Julian date, for a longitude in radians, positive WEST.
double LocalMidnightJD(double julianDate, double longitudeWest);

// The shower a track belongs to by the association rule with the charts' timing (segments
// counted from the first, 57.2957795 for their angles), at the track's time T from a site at
// latitude and longitude (+west) in degrees: its index, or -1 ("SPO"), with its code and the
// distance (6.283 when none fits). Tracks of fewer than 3 segments have no direction to
// associate: -1.
int BestShowerForTrack(const common::showers::IMOshowerRecord* showers, int32_t count, std::string& code, double& distance, double T,
                       double latitudeDeg, double longitudeWestDeg, const common::detections::FTPMeteorRecord& track);

}  // namespace skyplot
