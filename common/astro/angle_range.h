#pragma once
// Bringing an angle (or a day fraction) into a range by whole periods, as the astronomy routines
// do, without the endless loop that a plain "add or subtract while outside" has on infinite
// input or on values so large that subtracting one period changes nothing.
namespace common::astro {

enum class RangeTop { Included, Excluded };

// x moved by whole periods into [low, high] (top Included) or [low, high) (top Excluded).
// Values within one period of the range take the same steps as the original loops, so results
// stay bit for bit what they were; values farther out are first reduced with fmod.
// Returns NaN for non-finite x.
double BringIntoRange(double x, double low, double high, double period, RangeTop top);

// Degrees into [0, 360).
inline double ReduceDegrees(double degrees) {
    return BringIntoRange(degrees, 0.0, 360.0, 360.0, RangeTop::Excluded);
}

// The limits of an angle that a file writes for a value of [0, 360) (a right ascension, an
// azimuth): one turn either side, as a writer may leave a turn added or taken away.
constexpr double kLowestWrittenDegrees = -360.0;
constexpr double kHighestWrittenDegrees = 720.0;

// Such an angle brought into [0, 360): false when it lies outside the limits above (or is not
// finite). Farther out it is no angle a program computed, and reducing a 1e300 by whole turns
// gives a number with no meaning.
bool ReduceWrittenDegrees(double degrees, double& reduced);

// Clamps x into [-1, 1] before asin or acos, where rounding may push it just outside.
// NaN stays NaN.
double ClampUnit(double x);

}  // namespace common::astro
