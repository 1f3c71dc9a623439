/*
 * Range helpers for angles: a whole-period reduction that also handles huge values, a check for
 * written angles, and a clamp before asin or acos.
 */
#include "common/astro/angle_range.h"

#include <cmath>
#include <limits>

namespace common::astro {

double BringIntoRange(double x, double low, double high, double period, RangeTop top) {
    if (!std::isfinite(x)) return std::numeric_limits<double>::quiet_NaN();
    // fmod keeps the sign of x - low, so x = 1e20 with low 0 and period 360 lands within one
    // period of low, and the loops below then take at most a step or two.
    if (x < low - period || x > high + period) x = low + std::fmod(x - low, period);
    while (x < low) x += period;
    if (top == RangeTop::Excluded) {
        while (x >= high) x -= period;
    } else {
        while (x > high) x -= period;
    }
    return x;
}

bool ReduceWrittenDegrees(double degrees, double& reduced) {
    // The negated test also refuses NaN, for which both comparisons are false.
    if (!(degrees >= kLowestWrittenDegrees && degrees <= kHighestWrittenDegrees)) return false;
    reduced = ReduceDegrees(degrees);
    return true;
}

double ClampUnit(double x) {
    if (x > 1.0) return 1.0;
    if (x < -1.0) return -1.0;
    return x;
}

}  // namespace common::astro
