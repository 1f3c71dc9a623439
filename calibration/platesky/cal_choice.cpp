/*
 * Finds the calibration time for a night and the CAL file valid at it. SunriseAfterNight turns the
 * date of the last track into the Julian date of the following sunrise. ChooseCALfile looks up the
 * newest CAL file up to that time, trying the six-digit name pattern before the three-digit one.
 */
#include "calibration/platesky/cal_choice.h"

#include <cmath>

#include "common/cal/plate_model.h"
#include "common/text/text_lines.h"
#include "common/astro/time_coords.h"

using common::astro::SUN_CROSSINGS_FOUND;
using common::astro::SunAltitudeCrossings;
using common::astro::SunCrossingStatus;
using common::cal::LatestCALfile;

namespace platesky {

double SunriseAfterNight(int32_t year, int32_t month, int32_t day, double latitude,
                         double longitudeWest, double jdLast, bool* noSunrise) {
    double jdSet = 0.0, jdRise = 0.0;
    const SunCrossingStatus status =
        SunAltitudeCrossings(year, month, day, 0.0, latitude, longitudeWest, jdSet, jdRise);
    // Non-finite values take this path, so they never reach the day shifts below.
    if (status != SUN_CROSSINGS_FOUND || !std::isfinite(jdRise) || !std::isfinite(jdLast)) {
        if (noSunrise != nullptr) *noSunrise = true;
        return jdLast + 1.0;
    }
    if (noSunrise != nullptr) *noSunrise = false;
    // Whole days at once (a track date far from the night's end must not loop for long), then
    // single days against rounding.
    if (jdRise < jdLast) jdRise += std::ceil(jdLast - jdRise);
    // Example: jdRise = jdLast + 10.2 loses ceil(9.2) = 10 days and ends at jdLast + 0.2, inside
    // the window, without looping.
    if (jdRise > jdLast + 1.0) jdRise -= std::ceil(jdRise - jdLast - 1.0);
    while (jdRise < jdLast) jdRise += 1.0;
    while (jdRise > jdLast + 1.0) jdRise -= 1.0;
    return jdRise;
}

bool ChooseCALfile(const std::string& calFolder, int32_t camera, double jdRise, std::string& name) {
    // Widened to long to match the %li conversions in both name patterns.
    const long number = camera;
    if (LatestCALfile(calFolder, jdRise, common::text::Format("CAL_%06li", number), name) == 0) return true;
    // LatestCALfile returns 0 when it found a file; only then is name used.
    return LatestCALfile(calFolder, jdRise, common::text::Format("CAL%03li", number), name) == 0;
}

}  // namespace platesky
