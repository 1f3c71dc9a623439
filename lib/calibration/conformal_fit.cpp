// The preliminary four-parameter (conformal) fit over the pair table: scale, roll and the
// tangent point, iterated six times about the sky point of the image centre.
#include <cmath>
#include <cstdio>

#include "lib/calibration/plate_fits.h"
#include "lib/calibration/sky_conversions.h"
#include "common/astro/time_coords.h"
#include "base/console.h"
#include "common/text/format.h"

using common::astro::JulianDateTime;
using common::astro::LocalSiderealTime;
using common::astro::RADec2Standard;

namespace calibration {
namespace {

// Maps a centred pixel (u, v) to standard coordinates by scale and rotation only: X = a(u - ut) +
// b(v - vt), Y = a(v - vt) - b(u - ut). The pixel (ut, vt) lands on X = Y = 0, the tangent point
// (ra0, dec0).
struct Conformal {
    double a = 0.0, b = 0.0, ut = 0.0, vt = 0.0, ra0 = 0.0, dec0 = 0.0;
    // Sky point of a centred pixel (u, v).
    void Sky(double u, double v, double& ra, double& dec) const {
        double X = a * (u - ut) + b * (v - vt);
        double Y = a * (v - vt) - b * (u - ut);
        Standard2RADec_Cal(X, Y, ra0, dec0, ra, dec);
    }
};

}  // namespace

// Returns 1, leaving the plate unchanged, for fewer than two pairs or a degenerate fit; otherwise
// 0, with the plate centre, scale, roll, tangent pixel, site times, azimuth, elevation, tilt and
// field size written and printed.
int Print_Cal_Summary(CalContext& ctx, int nPairs) {
    PlateState& p = ctx.plate;
    if (nPairs < 2) return 1;
    const double ccol = ctx.ccol, crow = ctx.crow;
    Conformal fit;
    double ra0 = p.raCenter, dec0 = p.decCenter;
    double scale = 0.0, theta = 0.0;
    // Each pass projects the pairs about the current centre, fits a and b, then moves the centre
    // to the fitted sky point of the image centre. The next pass projects about that point, so the
    // centre converges toward the image centre.
    for (int iteration = 0; iteration < 6; ++iteration) {
        double su = 0, sv = 0, sX = 0, sY = 0;
        for (int i = 0; i < nPairs; ++i) {
            StarPair& s = ctx.pairs[static_cast<size_t>(i)];
            RADec2Standard(s.ra, s.dec, ra0, dec0, s.X, s.Y);
            su += s.col - ccol;
            // v is taken upward (crow - row), so a row above the centre gives a positive v.
            sv += crow - s.row;
            sX += s.X;
            sY += s.Y;
        }
        const double n = nPairs;
        const double mu = su / n, mv = sv / n, mX = sX / n, mY = sY / n;
        double vu = 0, vv = 0, cuX = 0, cvY = 0, cvX = 0, cuY = 0;
        for (int i = 0; i < nPairs; ++i) {
            const StarPair& s = ctx.pairs[static_cast<size_t>(i)];
            double du = s.col - ccol - mu, dv = crow - s.row - mv, dX = s.X - mX, dY = s.Y - mY;
            vu += du * du;
            vv += dv * dv;
            cuX += du * dX;
            cvY += dv * dY;
            cvX += dv * dX;
            cuY += du * dY;
        }
        // Least squares over the mean-removed offsets; for a conformal map the normal equations
        // split, giving a and b over the one divisor D, the mean squared pixel spread.
        const double D = (vu + vv) / n;
        const double a = (cuX + cvY) / n / D, b = (cvX - cuY) / n / D;
        const double s2 = a * a + b * b;
        // All pairs at one pixel, or a standard coordinate undefined: no fit.
        if (!(D > 0.0) || !std::isfinite(a) || !std::isfinite(b) || !(s2 > 0.0)) {
            os::ConsoleWrite("\n Calibration failed: the star pairs cannot fix scale and roll\n");
            return 1;
        }
        fit.a = a;
        fit.b = b;
        // Solves a p + b q = mX and a q - b p = mY for p = mu - ut and q = mv - vt, so that the
        // mean pixel maps onto the mean standard point.
        fit.ut = mu + (b * mY - a * mX) / s2;
        fit.vt = mv - (a * mY + b * mX) / s2;
        fit.ra0 = ra0;
        fit.dec0 = dec0;
        // The scale is the length of (a, b), in radians per pixel, and the roll is its angle.
        scale = std::sqrt(s2);
        theta = std::atan2(b, a);
        fit.Sky(0.0, 0.0, ra0, dec0);
        if (!std::isfinite(ra0) || !std::isfinite(dec0)) {
            os::ConsoleWrite("\n Calibration failed: the star pairs give no finite centre\n");
            return 1;
        }
    }
    p.raCenter = ra0;
    p.decCenter = dec0;
    p.raCenterDeg = ra0 * 180.0 / 3.14159265358979323846;
    p.decCenterDeg = dec0 * 180.0 / 3.14159265358979323846;
    p.scaleRad = scale;
    // Radians per pixel to arcminutes per pixel: for example, 0.001 rad gives about 3.44 arcmin.
    p.scaleArcmin = scale * 60.0 * 180.0 / 3.14159265358979323846;
    p.roll = theta;
    p.ut = fit.ut;
    p.vt = fit.vt;
    p.jdBlock = JulianDateTime(p.year, p.month, p.day, p.hour, p.minute, p.second, p.millisecond);
    p.lst = LocalSiderealTime(p.jdBlock, p.longitude * kDegPerRad) / kDegPerRad;
    for (int i = 0; i < nPairs; ++i) {
        StarPair& s = ctx.pairs[static_cast<size_t>(i)];
        RADec2AzEl_Site(p, s.ra, s.dec, s.az, s.el);
    }
    RADec2AzEl_Site(p, ra0, dec0, p.azCenter, p.elCenter);
    double ra1, dec1, az1, el1;
    // The tilt is the angle, against the horizon, of the image's row direction: the sky point 10
    // pixels right of the centre, compared in elevation and wrapped azimuth with the centre.
    fit.Sky(10.0, 0.0, ra1, dec1);
    RADec2AzEl_Site(p, ra1, dec1, az1, el1);
    p.tiltDeg = std::atan2(el1 - p.elCenter, WrapAngleDifference(az1, p.azCenter)) * kDegPerRad;
    double raA, decA, raB, decB;
    // u runs from 0.5 - ccol to ccol - 0.5, symmetric about the centre; with 640 columns, ccol is
    // 319.5 and u runs from -319 to 319.
    fit.Sky(0.5 - ccol, 0.0, raA, decA);
    fit.Sky(ccol - 0.5, 0.0, raB, decB);
    p.fovWidthDeg = AngularDistance(raA, decA, raB, decB) * kDegPerRad;
    fit.Sky(0.0, crow - 0.5, raA, decA);
    fit.Sky(0.0, 0.5 - crow, raB, decB);
    p.fovHeightDeg = AngularDistance(raA, decA, raB, decB) * kDegPerRad;

    const double rollDeg = theta * kDegPerRad;
    os::ConsoleWrite("\n Calibration completed ----------------------------\n\n");
    // The first line prints height before width.
    os::ConsoleWrite(
        common::text::Format(" Field of View Size        = %6.1f X %.1f deg        \n FOV center Azimuth        = %6.1f deg "
                             "East of North \n            Elevation      = %6.1f deg Above Horizon \n",
                             p.fovHeightDeg, p.fovWidthDeg, p.azCenter * kDegPerRad, p.elCenter * kDegPerRad));
    os::ConsoleWrite(
        common::text::Format(" Plate scale               = %5.1f arcmin/pixel\n", static_cast<float>(p.scaleArcmin)));
    os::ConsoleWrite(common::text::Format(" Plate Roll wrt Std coords = %5.1f deg\n", static_cast<float>(rollDeg)));
    os::ConsoleWrite(common::text::Format(" Camera Tilt wrt Horizon   = %5.1f deg\n", static_cast<float>(p.tiltDeg)));
    os::ConsoleWrite(common::text::Format(" FOV center RA             = %7.2f deg = %7.2f hr\n",
                                          static_cast<float>(p.raCenterDeg), static_cast<float>(p.raCenterDeg / 15.0)));
    os::ConsoleWrite(common::text::Format(" FOV center Dec            = %7.2f deg\n", static_cast<float>(p.decCenterDeg)));
    return 0;
}

}  // namespace calibration
