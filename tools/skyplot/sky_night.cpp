/*
 * Two helpers for a night's chart: the Julian date of local midnight nearest a given date at a
 * west longitude, and the shower assigned to a track, with "SPO" when none is found.
 */
#include "tools/skyplot/sky_night.h"

#include <cmath>

#include "common/showers/shower_association.h"
#include "common/astro/time_coords.h"

using common::astro::LocalSiderealTime;
using common::astro::SolarLongitude;
using common::detections::FTPMeteorRecord;
using common::showers::IMOshowerRecord;

namespace skyplot {

double LocalMidnightJD(double julianDate, double longitudeWest) {
    const double deg = 0.017453292522222223;
    const double lambda = SolarLongitude(julianDate + 0.0003725) * deg;
    const double sunRA = std::atan2(std::cos(0.4090877234283667) * std::sin(lambda), std::cos(lambda));
    // g is the offset in days from the given date to the Sun's lower transit at the site, wrapped
    // into -0.5..0.5.
    double g = (sunRA + longitudeWest - LocalSiderealTime(julianDate, 0.0) * deg + 3.141592654) / deg / 360.0;
    while (g < -0.5) g += 1.0;
    while (g > 0.5) g -= 1.0;
    // julianDate + g is rounded to whole hours. The loops then keep the result within half a day
    // of julianDate.
    double j = std::trunc(24.0 * g + 24.0 * julianDate + 0.5) / 24.0;
    while (j - julianDate > 0.5) j -= 1.0;
    while (j - julianDate < -0.5) j += 1.0;
    return j;
}

int BestShowerForTrack(const IMOshowerRecord* showers, int32_t count, std::string& code, double& distance, double T,
                       double latitudeDeg, double longitudeWestDeg, const FTPMeteorRecord& track) {
    common::showers::ShowerAssociation found;
    // A track with fewer than 3 segments skips AssociateShower and keeps the default-constructed
    // result. Any negative index gives the code "SPO", and the index and distance are returned as
    // found.
    if (track.segments >= 3) {
        found = common::showers::AssociateShower(track, T, latitudeDeg, longitudeWestDeg, showers, count,
                                                 common::showers::ChartTiming());
    }
    code = found.index >= 0 ? showers[found.index].code : "SPO";
    distance = found.distance;
    return found.index;
}

}  // namespace skyplot
