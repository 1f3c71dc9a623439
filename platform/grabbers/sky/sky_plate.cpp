/*
 * Builds the simulated sky's plate and turns it into a CAL record that the calibration code's own
 * projections use. MakeSkyPlate fixes the centre pixel and the scale. SkyPlateCalRecord copies
 * these into a record together with the time, the site and the centre's azimuth and elevation,
 * sets the linear or cubic coefficients and computes the inverse. SkyRADecToPixel then projects a
 * direction through that record, starting from the inverse polynomial and, for a cubic plate,
 * refining it against the forward model.
 */
#include "platform/grabbers/sky/sky_plate.h"

#include <cmath>

#include "common/cal/plate_model.h"
#include "common/astro/time_coords.h"
#include "base/clock.h"

using common::astro::JulianDateTime;
using common::astro::LocalSiderealTime;
using common::astro::RADec2AzimElev;
using common::astro::RADec2Standard;
using common::cal::CALrecord;
using common::cal::Compute_Inverse_Poly;
using common::cal::Polyxy2Standard;
using common::cal::Standard2Polyxy;

namespace grabbers::sky {
namespace {
constexpr double kDeg = 3.14159265358979323846 / 180.0;
}

SkyPlate MakeSkyPlate(int rows, int cols, double fovWidthDeg, double centreRaDeg,
                      double centreDecDeg, double rollDeg) {
    SkyPlate p;
    p.rows = rows;
    p.cols = cols;
    // The centre is at half the image size, not at a pixel's middle: 640 x 480 gives colcen 320
    // and rowcen 240.
    p.colcen = cols / 2.0;
    p.rowcen = rows / 2.0;
    p.centreRaDeg = centreRaDeg;
    p.centreDecDeg = centreDecDeg;
    // The scale comes from the width alone: 40 degrees over 640 columns is 2400 / 640 = 3.75
    // arcmin per pixel. The height follows from the same scale, and distortion keeps its default
    // of 0.
    p.scaleArcminPerPixel = fovWidthDeg * 60.0 / cols;
    p.rollDeg = rollDeg;
    return p;
}

CALrecord SkyPlateCalRecord(const SkyPlate& p, int camera, int64_t unixMs, double frameRate, const SkyCalSite& site) {
    CALrecord cal;
    os::UtcTime t = os::UtcFromUnixMilliseconds(unixMs);
    cal.camera = camera;
    cal.year = t.year, cal.month = t.month, cal.day = t.day;
    cal.hour = t.hour, cal.minute = t.minute, cal.second = t.second, cal.millisecond = t.millisecond;
    cal.calName = common::cal::CALfileName(cal);
    cal.longitudeDeg = site.longitudeWestDeg;
    cal.latitudeDeg = site.latitudeNorthDeg;
    cal.heightKm = site.heightKm;
    cal.fovHeightDeg = p.FovHeightDeg();
    cal.fovWidthDeg = p.FovWidthDeg();
    cal.plateScaleArcmin = p.scaleArcminPerPixel;
    cal.plateRollDeg = p.rollDeg;
    cal.frameRate = frameRate;
    cal.raCenterDeg = p.centreRaDeg;
    cal.decCenterDeg = p.centreDecDeg;
    // Where the centre stands in the site's sky at the calibration time, as a fit finds it.
    const double jd = JulianDateTime(t.year, t.month, t.day, t.hour, t.minute, t.second, t.millisecond);
    // The sidereal time is multiplied by kDeg, so it is taken in degrees and turned into the
    // radians that RADec2AzimElev takes.
    const double lst = LocalSiderealTime(jd, site.longitudeWestDeg) * kDeg;
    double az = 0.0, el = 0.0;
    RADec2AzimElev(p.centreRaDeg * kDeg, p.centreDecDeg * kDeg, site.latitudeNorthDeg * kDeg, lst, az, el);
    cal.azimCenterDeg = az / kDeg;
    cal.elevCenterDeg = el / kDeg;
    cal.plateRollRad = p.rollDeg * kDeg;
    cal.plateScaleRad = p.scaleArcminPerPixel / 60.0 * kDeg;
    cal.raCenterRad = p.centreRaDeg * kDeg;
    cal.decCenterRad = p.centreDecDeg * kDeg;
    cal.colcen = p.colcen;
    cal.rowcen = p.rowcen;
    // Tangent-plane units per pixel at the centre, turned by the roll.
    double s = std::tan(cal.plateScaleRad);
    double c = std::cos(cal.plateRollRad), n = std::sin(cal.plateRollRad);
    cal.Xcoef[1] = s * c;
    cal.Xcoef[2] = -s * n;
    cal.Ycoef[1] = s * n;
    cal.Ycoef[2] = s * c;
    cal.fitOrder = 1;
    if (p.distortion != 0.0) {
        // X = (a x + b y)(1 + k r^2), Y = (d x + e y)(1 + k r^2): a radial, exactly cubic term.
        const double k = p.distortion;
        const double a = cal.Xcoef[1], b = cal.Xcoef[2], d = cal.Ycoef[1], e = cal.Ycoef[2];
        // Expanding the product gives k a for both x^3 and x y^2, and k b for both x^2 y and y^3.
        // Each of a and b, times k, therefore fills two of the four cubic slots, and the Y terms
        // use d and e the same way.
        cal.Xcoef[6] = k * a, cal.Xcoef[7] = k * b, cal.Xcoef[8] = k * a, cal.Xcoef[9] = k * b;
        cal.Ycoef[6] = k * d, cal.Ycoef[7] = k * e, cal.Ycoef[8] = k * d, cal.Ycoef[9] = k * e;
        cal.fitOrder = 3;
    }
    Compute_Inverse_Poly(cal);
    return cal;
}

bool SkyRADecToPixel(CALrecord& cal, double ra, double dec, double& col, double& row) {
    double cosDistance = std::sin(cal.decCenterRad) * std::sin(dec) +
                         std::cos(cal.decCenterRad) * std::cos(dec) * std::cos(ra - cal.raCenterRad);
    // cos 80 degrees is about 0.174. The gnomonic projection grows without bound toward 90 degrees
    // from the centre, so directions past 80 degrees are turned away first.
    if (cosDistance < std::cos(80.0 * kDeg)) return false;
    double x = 0.0, y = 0.0;
    RADec2Standard(ra, dec, cal.raCenterRad, cal.decCenterRad, x, y);
    // For an order-1 plate this pixel is final. For a cubic plate the inverse polynomial is only
    // an approximation, and this pixel is where the Newton steps start.
    Standard2Polyxy(cal, x, y, col, row);
    if (cal.fitOrder == 3) {
        // Newton steps on the forward model, with a numerical Jacobian.
        for (int step = 0; step < 4; ++step) {
            double fx, fy, ax, ay, bx, by;
            Polyxy2Standard(cal, col, row, fx, fy);
            Polyxy2Standard(cal, col + 0.5, row, ax, ay);
            Polyxy2Standard(cal, col, row + 0.5, bx, by);
            // Forward differences over half a pixel estimate how the standard coordinates change
            // with col and row.
            double j11 = (ax - fx) / 0.5, j21 = (ay - fy) / 0.5, j12 = (bx - fx) / 0.5, j22 = (by - fy) / 0.5;
            double det = j11 * j22 - j12 * j21;
            if (det == 0.0) break;
            double ex = x - fx, ey = y - fy;
            // Solves J delta = error for the 2 x 2 Jacobian by its inverse. The loop runs four
            // steps with no convergence test, and a zero determinant stops it with the last pixel
            // kept.
            col += (j22 * ex - j12 * ey) / det;
            row += (-j21 * ex + j11 * ey) / det;
        }
    }
    return true;
}

}  // namespace grabbers::sky
