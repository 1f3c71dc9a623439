/*
 * Turns the duration argument into start and end Julian dates, placing the sun's elevation
 * crossings around now when the duration is negative.
 */
#include "lib/capture/schedule.h"

#include <cmath>

#include "lib/capture/station_links.h"

namespace capture {

// Example: with now 100.3, morning 99.7 and evening 99.2, end moves to 100.7 and start to 100.2,
// then start becomes now, 100.3, because the evening crossing is past.
void PlaceCrossings(double now, double s, double e, double* start, double* end) {
    while (e - 1.0 > now) e -= 1.0;
    while (e < now) e += 1.0;
    while (s < e - 1.0) s += 1.0;
    while (s > e) s -= 1.0;
    if (s < now) s = now;
    *start = s;
    *end = e;
}

Schedule PlanCapture(double now, const os::UtcTime& nowUT, double duration, double latitude,
                     double longitudeWest) {
    Schedule plan;
    if (duration > 0.0) {
        plan.start = now;
        plan.end = now + duration / 24.0;
    } else if (duration == 0.0) {
        plan.waitForEnter = true;
        plan.start = now;
        plan.end = now + 1.0;
    } else {
        // 57.296 turns radians into degrees: at -10 degrees, a site beyond 56.5 degrees of
        // latitude is refused.
        if (std::fabs(latitude) * 57.296 > duration + 66.5) {
            plan.refused = true;
            return plan;
        }
        double evening = 0.0, morning = 0.0;
        SunCrossings(nowUT, duration, latitude, longitudeWest, &evening, &morning);
        PlaceCrossings(now, evening, morning, &plan.start, &plan.end);
    }
    return plan;
}

}  // namespace capture
