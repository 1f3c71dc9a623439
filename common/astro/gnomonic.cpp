// The gnomonic (tangent-plane) projection of the celestial sphere about a field centre, as the
// plate model uses it: standard coordinates in units of the tangent of the angle from the centre.
//
// RADec2Standard
//   Given:    RA, Dec of a direction and RA0, Dec0 of the field centre (radians).
//   Returned: standard coordinates X (positive toward DECREASING RA, the image's sense) and Y
//             (positive toward north).
//   Notes:    theta = atan(tan Dec / cos dRA), then X = -tan dRA cos theta / cos(theta - Dec0),
//             Y = tan(theta - Dec0). Where |cos dRA| is below 1e-6 (RA - RA0 at a quarter turn,
//             where theta is lost to rounding) the direct form is used instead:
//             D = sin Dec0 sin Dec + cos Dec0 cos Dec cos dRA, X = -cos Dec sin dRA / D,
//             Y = (cos Dec0 sin Dec - sin Dec0 cos Dec cos dRA) / D. A direction
//             90 degrees or more from the centre has no gnomonic image and gives X = Y = 1e30
//             (undefined); the formula alone would fold the far hemisphere onto the image (the
//             antipode of the centre onto the centre), so the angular distance is tested first.
//             Accuracy: rounding only (1e-15 near the centre).
//
// Standard2RADec
//   Given:    X, Y and RA0, Dec0 (radians).
//   Returned: RA in [0, 2 pi] and Dec (radians); status 0, or -1 for non-finite input.
//   Notes:    Dec = asin((Y cos Dec0 + sin Dec0) / sqrt(X^2 + 1 + Y^2)) (argument clamped to
//             [-1, 1] against rounding), RA = RA0 - atan2(X, cos Dec0 - Y sin Dec0), brought into
//             range with 2 pi taken as 6.283185308 (so an RA that needed wrapping differs from
//             the exact one by up to 2e-10 rad).
#include <cmath>
#include <limits>

#include "common/astro/angle_range.h"
#include "common/astro/time_coords.h"

namespace common::astro {

namespace {
// Below this |cos dRA| the direct form is used (within about 1e-6 rad of a quarter turn).
constexpr double kQuarterTurnCosine = 1e-6;
}  // namespace

void RADec2Standard(double ra, double dec, double ra0, double dec0, double& x, double& y) {
    const double dRA = ra - ra0;
    const double c = std::cos(dRA);
    const double cosDistance =
        std::sin(dec) * std::sin(dec0) + std::cos(dec) * std::cos(dec0) * c;
    if (!(cosDistance > 1e-15)) {  // 90 degrees to rounding, beyond, or NaN input
        x = y = 1.0e30;
        return;
    }
    if (std::fabs(c) < kQuarterTurnCosine) {
        // Near a quarter turn in RA the angle form loses the result (cos dRA is 6e-17, not 0,
        // at exactly 90 degrees, and tan dRA cos theta is then 1 instead of the true value):
        // project directly.
        x = -std::cos(dec) * std::sin(dRA) / cosDistance;
        y = (std::cos(dec0) * std::sin(dec) - std::sin(dec0) * std::cos(dec) * c) / cosDistance;
        return;
    }
    const double theta = std::atan(std::tan(dec) / c);
    const double d = std::cos(theta - dec0);
    if (d == 0.0) {
        x = y = 1.0e30;
        return;
    }
    x = -std::tan(dRA) * std::cos(theta) / d;
    y = std::tan(theta - dec0);
}

int32_t Standard2RADec(double x, double y, double ra0, double dec0, double& ra, double& dec) {
    if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(ra0) || !std::isfinite(dec0)) {
        ra = dec = std::numeric_limits<double>::quiet_NaN();
        return -1;
    }
    const double f = std::sqrt(x * x + 1.0 + y * y);
    dec = std::asin(ClampUnit((std::cos(dec0) * y + std::sin(dec0)) / f));
    const double twoPi = 6.283185308;
    ra = BringIntoRange(ra0 - std::atan2(x, std::cos(dec0) - y * std::sin(dec0)), 0.0,
                                twoPi, twoPi, RangeTop::Included);
    return 0;
}

}  // namespace common::astro
