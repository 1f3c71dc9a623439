#pragma once
// When a capture starts and ends: a duration in hours from now, or the evening and morning
// crossings of a sun elevation at the reference camera's site.
#include "base/clock.h"

namespace capture {

struct Schedule {
    bool refused = false;    // the site is too close to a pole for the elevation
    bool waitForEnter = false;
    double start = 0.0;      // Julian dates
    double end = 0.0;
    double PlannedSeconds() const { return (end - start) * 86400.0; }
};

// now: Julian date of the session time, nowUT: the same as UT. duration: > 0 hours, 0 ENTER
// (24 hours from then), < 0 the sun elevation in degrees.
Schedule PlanCapture(double now, const os::UtcTime& nowUT, double duration, double latitudeRadians,
                     double longitudeWestRadians);

// Places the crossings of the session's UT date around now: now <= end <= now + 1 day and
// end - 1 <= start <= end, start not before now.
void PlaceCrossings(double now, double evening, double morning, double* start, double* end);

}  // namespace capture
