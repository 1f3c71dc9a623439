// The pixel of the sky point halfway between a direction and a reference direction.
#include <cmath>

#include "common/cal/plate_model.h"
#include "common/astro/time_coords.h"

using common::astro::RADec2Standard;

namespace common::cal {

int32_t RADecMidpoint2Polyxy(double ra, double dec, double ra0, double dec0, CALrecord& cal,
                             double& col, double& row) {
    const double x = std::cos(dec) * std::cos(ra) + std::cos(dec0) * std::cos(ra0);
    const double y = std::cos(dec) * std::sin(ra) + std::cos(dec0) * std::sin(ra0);
    const double z = std::sin(dec) + std::sin(dec0);
    const double length = std::sqrt(x * x + y * y + z * z);
    // Opposite directions have no midpoint: the pixel is undefined, as a standard coordinate
    // 90 degrees from the centre is.
    if (!(length > 1e-12)) {
        col = row = 1e30;
        return 1;
    }
    double Xstd = 0.0, Ystd = 0.0;
    RADec2Standard(std::atan2(y, x), std::asin(z / length), ra0, dec0, Xstd, Ystd);
    if (Xstd == 1e30 || Ystd == 1e30 || !std::isfinite(Xstd) || !std::isfinite(Ystd)) {
        col = row = 1e30;
        return 1;
    }
    Standard2Polyxy(cal, Xstd, Ystd, col, row);
    return 0;
}

}  // namespace common::cal
