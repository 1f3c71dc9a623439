// The plate fits. Both full fits solve, six times over, the least-squares polynomials from the
// stars' pixels to their standard coordinates about the record's centre, and move the centre to
// the sky point of the centre pixel; the linear fit uses the terms 1, x, y, the cubic all ten.
// Pixels are normalised by L = max(colcen, rowcen) before the normal equations are formed, so
// that the cubic terms do not swamp the constant one, and the coefficients are scaled back after.
#include "lib/calibration/plate_fits.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdio>
#include <memory>
#include <vector>

#include "lib/calibration/cal_exit.h"
#include "lib/calibration/sky_conversions.h"
#include "common/cal/plate_model.h"
#include "common/astro/time_coords.h"
#include "base/console.h"
#include "common/text/format.h"

using common::astro::RADec2AzimElev;
using common::astro::RADec2Standard;
using common::astro::Standard2RADec;
using common::cal::CALrecord;
using common::cal::CALstar;
using common::cal::Compute_Inverse_Poly;
using common::cal::PlatePolynomialTerms;
using common::cal::Polyxy2Standard;
using common::cal::SolveNormalEquations;

namespace calibration {
namespace {

constexpr double kPi = 3.14159265358979323846;

void AzElAt(const CALrecord& cal, double col, double row, double& az, double& el) {
    double ra = 0.0, dec = 0.0;
    PixelToRADec(cal, col, row, ra, dec);
    RADec2AzimElev(ra, dec, cal.latitudeDeg / kDegPerRad, cal.lstDeg / kDegPerRad, az, el);
}

// The polynomial fit's solution about the present centre: the least-squares coefficients of the
// first nterms terms over the stars' standard coordinates, in pixels normalised by L.
void SolvePolynomial(const CALrecord& cal, int nterms, double L, double xc[10], double yc[10]) {
    static const int degree[10] = {0, 1, 1, 2, 2, 2, 3, 3, 3, 3};
    double N[100] = {}, bx[10] = {}, by[10] = {};
    for (int s = 0; s < cal.nstars; ++s) {
        const CALstar& star = cal.stars[static_cast<size_t>(s)];
        double t[10];
        PlatePolynomialTerms((star.col - cal.colcen) / L, (cal.rowcen - star.row) / L, t);
        for (int i = 0; i < nterms; ++i) {
            for (int j = 0; j < nterms; ++j) N[i * 10 + j] += t[i] * t[j];
            bx[i] += t[i] * star.xstd;
            by[i] += t[i] * star.ystd;
        }
    }
    SolveNormalEquations(nterms, N, bx, by, xc, yc);
    for (int i = 0; i < nterms; ++i) {
        double scale = std::pow(L, degree[i]);
        xc[i] /= scale;
        yc[i] /= scale;
    }
    for (int i = nterms; i < 10; ++i) xc[i] = yc[i] = 0.0;
}

// The shape a fit keeps, as coefficients (X + iY) of a polynomial about the record's centre
// pixel that gives standard coordinates about that pixel's sky point. A plate of the same centre
// pixel is its own shape; one made about another pixel (another program, another frame size) is
// sampled over the frame and fitted again about this one, as a cubic: moving the tangent point
// is no mere shift of the standard coordinates. Returns the number of terms.
int ShapeAboutCentre(const CALrecord& shape, const CALrecord& cal, std::complex<double> coef[10]) {
    int nterms = PlateTermCount(shape.fitOrder);
    double xc[10] = {}, yc[10] = {};
    if (shape.colcen == cal.colcen && shape.rowcen == cal.rowcen) {
        std::copy(shape.Xcoef, shape.Xcoef + 10, xc);
        std::copy(shape.Ycoef, shape.Ycoef + 10, yc);
    } else {
        nterms = 10;
        auto grid = std::make_unique<CALrecord>();
        grid->colcen = cal.colcen;
        grid->rowcen = cal.rowcen;
        double ra0 = 0.0, dec0 = 0.0;
        PixelToRADec(shape, cal.colcen, cal.rowcen, ra0, dec0);
        ForEachFramePoint(cal.colcen, cal.rowcen, [&](double col, double row) {
            CALstar& point = grid->stars[static_cast<size_t>(grid->nstars++)];
            point.col = col;
            point.row = row;
            double ra = 0.0, dec = 0.0;
            PixelToRADec(shape, col, row, ra, dec);
            RADec2Standard(ra, dec, ra0, dec0, point.xstd, point.ystd);
        });
        SolvePolynomial(*grid, nterms, std::fmax(cal.colcen, cal.rowcen), xc, yc);
    }
    for (int k = 0; k < 10; ++k) coef[k] = k < nterms ? std::complex<double>(xc[k], yc[k]) : 0.0;
    return nterms;
}

// The shape-keeping fit's solution about the present centre. With Z = X + iY the standard
// coordinates of a star and W the shape's polynomial at its pixel less the constant term, the
// least-squares Z = alpha W + gamma: alpha turns and scales the shape, gamma moves it. The new
// coefficients are alpha times the shape's, gamma the constant ones. false when the stars do not
// fix alpha (all at one pixel).
bool SolveKeepingShape(const CALrecord& cal, const std::complex<double> shape[10], double xc[10], double yc[10]) {
    std::vector<std::complex<double>> w(static_cast<size_t>(cal.nstars)), z(w.size());
    std::complex<double> wMean = 0.0, zMean = 0.0;
    for (size_t s = 0; s < w.size(); ++s) {
        const CALstar& star = cal.stars[s];
        double t[10];
        PlatePolynomialTerms(star.col - cal.colcen, cal.rowcen - star.row, t);
        for (int k = 1; k < 10; ++k) w[s] += shape[k] * t[k];
        z[s] = {star.xstd, star.ystd};
        wMean += w[s];
        zMean += z[s];
    }
    wMean /= static_cast<double>(w.size());
    zMean /= static_cast<double>(w.size());
    std::complex<double> cross = 0.0;
    double spread = 0.0;
    for (size_t s = 0; s < w.size(); ++s) {
        cross += std::conj(w[s] - wMean) * (z[s] - zMean);
        spread += std::norm(w[s] - wMean);
    }
    if (!(spread > 0.0)) return false;
    const std::complex<double> alpha = cross / spread, gamma = zMean - alpha * wMean;
    for (int k = 0; k < 10; ++k) {
        const std::complex<double> c = k == 0 ? gamma : alpha * shape[k];
        xc[k] = c.real();
        yc[k] = c.imag();
    }
    return true;
}

// The linear (order 1) or cubic (order 3) fit, or with a shape the shape-keeping fit.
int PlateFit(CALrecord& in, int order, const CALrecord* shape = nullptr) {
    const int minimum = order == 1 || shape != nullptr ? 3 : 10;
    if (in.nstars < minimum) {
        const char* fitName = shape != nullptr ? "Calibrate_KeepingShape" : order == 1 ? "Calibrate_Linear" : "Calibrate_Cubic";
        os::ConsoleWrite(common::text::Format(" %s requires minimum of %d stars - only %li used\n", fitName, minimum,
                                              static_cast<long>(in.nstars)));
        return 1;
    }
    CALrecord& cal = in;
    const double L = std::fmax(cal.colcen, cal.rowcen);
    if (!(L > 0.0)) {
        os::ConsoleWrite(
            common::text::Format(" Plate fit needs a centre pixel: colcen %f rowcen %f\n", cal.colcen, cal.rowcen));
        return 1;
    }
    if (shape != nullptr && (shape->fitOrder < 1 || shape->fitOrder > 3)) {
        os::ConsoleWrite(common::text::Format(" The plate to keep the shape of is of order %d\n", shape->fitOrder));
        return 1;
    }
    std::complex<double> shapeCoef[10];
    if (shape != nullptr) order = ShapeAboutCentre(*shape, cal, shapeCoef) == 3 ? 1 : 3;
    // Work on copies of the model and centre, so that a fit that cannot be solved leaves the
    // record as it was.
    double xc[10] = {}, yc[10] = {};
    double ra0 = cal.raCenterDeg / kDegPerRad, dec0 = cal.decCenterDeg / kDegPerRad;
    double raNew = ra0, decNew = dec0;
    for (int iteration = 0; iteration < 6; ++iteration) {
        ra0 = raNew;
        dec0 = decNew;
        for (int s = 0; s < cal.nstars; ++s) {
            CALstar& star = cal.stars[static_cast<size_t>(s)];
            RADec2Standard(star.ra / kDegPerRad, star.dec / kDegPerRad, ra0, dec0, star.xstd, star.ystd);
        }
        bool solved = true;
        if (shape != nullptr)
            solved = SolveKeepingShape(cal, shapeCoef, xc, yc);
        else
            SolvePolynomial(cal, PlateTermCount(order), L, xc, yc);
        // The centre pixel's sky point: its standard coordinates are the constant terms.
        if (!solved || Standard2RADec(xc[0], yc[0], ra0, dec0, raNew, decNew) != 0) {
            os::ConsoleWrite(" Plate fit failed: the stars give no finite solution\n");
            return 1;
        }
    }
    for (int i = 0; i < 10; ++i) {
        cal.Xcoef[i] = xc[i];
        cal.Ycoef[i] = yc[i];
    }
    cal.fitOrder = order;
    // The centre is the sky point of the centre pixel found after the sixth solution; by then
    // the constant terms are at rounding level, so the model holds about it.
    cal.raCenterRad = raNew;
    cal.decCenterRad = decNew;
    cal.raCenterDeg = raNew * kDegPerRad;
    cal.decCenterDeg = decNew * kDegPerRad;
    cal.inverseValid = 0;

    const double colcen = cal.colcen, rowcen = cal.rowcen;
    double raA, decA, raB, decB;
    PixelToRADec(cal, 0.5, rowcen, raA, decA);
    PixelToRADec(cal, 2.0 * colcen - 0.5, rowcen, raB, decB);
    cal.fovWidthDeg = AngularDistance(raA, decA, raB, decB) * kDegPerRad;
    PixelToRADec(cal, colcen, 0.5, raA, decA);
    PixelToRADec(cal, colcen, 2.0 * rowcen - 0.5, raB, decB);
    cal.fovHeightDeg = AngularDistance(raA, decA, raB, decB) * kDegPerRad;

    double az0, el0, az1, el1;
    double raC, decC;
    PixelToRADec(cal, colcen, rowcen, raC, decC);
    RADec2AzimElev(raC, decC, cal.latitudeDeg / kDegPerRad, cal.lstDeg / kDegPerRad, az0, el0);
    cal.azimCenterDeg = az0 * kDegPerRad;
    cal.elevCenterDeg = el0 * kDegPerRad;
    AzElAt(cal, colcen + 10.0, rowcen, az1, el1);
    cal.cameraTiltDeg = std::atan2(el1 - el0, WrapAngleDifference(az1, az0)) * kDegPerRad;

    double ra10, dec10;
    PixelToRADec(cal, colcen + 10.0, rowcen, ra10, dec10);
    cal.plateScaleArcmin = AngularDistance(raC, decC, ra10, dec10) * kDegPerRad * 60.0 / 10.0;
    cal.plateScaleRad = cal.plateScaleArcmin / 60.0 / kDegPerRad;
    double X10, Y10;
    RADec2Standard(ra10, dec10, raC, decC, X10, Y10);
    cal.plateRollDeg = std::atan2(-Y10, X10) * kDegPerRad;
    cal.plateRollRad = cal.plateRollDeg / kDegPerRad;

    double sum = 0.0, sum2 = 0.0;
    for (int s = 0; s < cal.nstars; ++s) {
        CALstar& star = cal.stars[static_cast<size_t>(s)];
        double ra, dec;
        PixelToRADec(cal, star.col, star.row, ra, dec);
        star.oc = AngularDistance(ra, dec, star.ra / kDegPerRad, star.dec / kDegPerRad) * kDegPerRad * 60.0;
        sum += star.oc;
    }
    cal.meanOC = sum / cal.nstars;
    for (int s = 0; s < cal.nstars; ++s) {
        double d = cal.stars[static_cast<size_t>(s)].oc - cal.meanOC;
        sum2 += d * d;
    }
    cal.sigmaOC = cal.nstars > 1 ? std::sqrt(sum2 / (cal.nstars - 1)) : 0.0;
    return 0;
}

}  // namespace

double AngularDistance(double ra1, double dec1, double ra2, double dec2) {
    double c = std::sin(dec1) * std::sin(dec2) + std::cos(dec1) * std::cos(dec2) * std::cos(ra1 - ra2);
    return std::acos(std::fmax(-1.0, std::fmin(1.0, c)));
}

void PixelToRADec(const CALrecord& cal, double col, double row, double& ra, double& dec) {
    double X = 0.0, Y = 0.0;
    Polyxy2Standard(cal, col, row, X, Y);
    Standard2RADec_Cal(X, Y, cal.raCenterRad, cal.decCenterRad, ra, dec);
}

double WrapAngleDifference(double a1, double a0) {
    double d = std::remainder(a1 - a0, 2.0 * kPi);
    return d == -kPi ? kPi : d;
}

int Calibrate_Linear(CALrecord& cal) { return PlateFit(cal, 1); }
int Calibrate_Cubic(CALrecord& cal) { return PlateFit(cal, 3); }

int Calibrate_KeepingShape(CALrecord& cal, const CALrecord& shape) { return PlateFit(cal, 3, &shape); }

std::complex<double> ShapeAt(const CALrecord& shape, double col, double row) {
    double X = 0.0, Y = 0.0;
    Polyxy2Standard(shape, col, row, X, Y);
    return {X - shape.Xcoef[0], Y - shape.Ycoef[0]};
}

int Calibrate_Refinement(CALrecord& cal, const CALrecord* keptShape) {
    if (cal.fitOrder != 1 && cal.fitOrder != 3) {
        os::ConsoleWrite("fitorder not implemented in Calibrate_Refinement\n");
        CalibrationExit("", 1, 10.0);
    }
    auto copy = std::make_unique<CALrecord>(cal);
    int count[4] = {0, 0, 0, 0};
    auto quadrant = [&](const CALstar& s) {
        return (s.row < cal.rowcen ? 0 : 2) + (s.col < cal.colcen ? 0 : 1);
    };
    for (int s = 0; s < cal.nstars; ++s) ++count[quadrant(cal.stars[static_cast<size_t>(s)])];
    const double limit = cal.meanOC + cal.sigmaOC;
    int kept = 0;
    for (int s = 0; s < cal.nstars; ++s) {
        const CALstar& star = cal.stars[static_cast<size_t>(s)];
        int q = quadrant(star);
        if (star.oc < limit || count[q] <= 2) {
            copy->stars[static_cast<size_t>(kept++)] = star;
        } else {
            --count[q];
        }
    }
    copy->nstars = kept;
    int status = keptShape != nullptr ? Calibrate_KeepingShape(*copy, *keptShape)
                 : cal.fitOrder == 1  ? Calibrate_Linear(*copy)
                                      : Calibrate_Cubic(*copy);
    if (status != 0) return 1;
    cal = *copy;
    os::ConsoleWrite(common::text::Format("Number of calstars used = %li %lf %lf\n", static_cast<long>(cal.nstars),
                                          cal.meanOC, cal.sigmaOC));
    os::ConsoleWrite(common::text::Format("Mean O-C = %7.3f +- %7.3f arcmin\n\n", cal.meanOC, cal.sigmaOC));
    return 0;
}

void Rotate_Plate_Coefs(double angleDeg, CALrecord& cal) {
    const double t = angleDeg * 3.1415926535898 / 180.0;
    const double c = std::cos(t), s = std::sin(t);
    for (double* k : {cal.Xcoef, cal.Ycoef}) {
        const double x = k[1], y = k[2], xx = k[3], xy = k[4], yy = k[5];
        const double xxx = k[6], xxy = k[7], xyy = k[8], yyy = k[9];
        k[1] = c * x - s * y;
        k[2] = s * x + c * y;
        k[3] = c * c * xx - c * s * xy + s * s * yy;
        k[4] = 2 * c * s * xx + (c * c - s * s) * xy - 2 * c * s * yy;
        k[5] = s * s * xx + c * s * xy + c * c * yy;
        k[6] = c * c * c * xxx - c * c * s * xxy + c * s * s * xyy - s * s * s * yyy;
        k[7] = 3 * c * c * s * xxx + (c * c * c - 2 * c * s * s) * xxy + (s * s * s - 2 * c * c * s) * xyy +
               3 * c * s * s * yyy;
        k[8] = 3 * c * s * s * xxx + (2 * c * c * s - s * s * s) * xxy + (c * c * c - 2 * c * s * s) * xyy -
               3 * c * c * s * yyy;
        k[9] = s * s * s * xxx + c * s * s * xxy + c * c * s * xyy + c * c * c * yyy;
    }
    Compute_Inverse_Poly(cal);
    cal.inverseValid = 1;
}

void Display_Cal2Screen(const CALrecord& cal) {
    if (cal.fitOrder != 1 && cal.fitOrder != 3) {
        os::ConsoleWrite(" fitorder not implemented in Display_Cal2Screen (1st instance)\n");
        CalibrationExit("", 1, 10.0);
    }
    os::ConsoleWrite(cal.fitOrder == 1 ? "\n Linear" : "\n Cubic");
    os::ConsoleWrite(" calibration completed ----------------------\n\n");
    os::ConsoleWrite(
        common::text::Format(" Field of View Size        = %6.1f X %6.1f deg       \n FOV center Azimuth        = %6.1f deg "
                             "East of North \n            Elevation      = %6.1f deg Above Horizon \n",
                             static_cast<float>(cal.fovHeightDeg), static_cast<float>(cal.fovWidthDeg),
                             static_cast<float>(cal.azimCenterDeg), static_cast<float>(cal.elevCenterDeg)));
    os::ConsoleWrite(
        common::text::Format(" Plate scale               = %5.1f arcmin/pixel\n", static_cast<float>(cal.plateScaleArcmin)));
    os::ConsoleWrite(common::text::Format(" Plate Roll wrt Std coords = %5.1f deg\n", static_cast<float>(cal.plateRollDeg)));
    os::ConsoleWrite(common::text::Format(" Camera Tilt wrt Horizon   = %5.1f deg\n", static_cast<float>(cal.cameraTiltDeg)));
    os::ConsoleWrite(
        common::text::Format(" FOV center RA             = %7.2f hr\n", static_cast<float>(cal.raCenterDeg / 15.0)));
    os::ConsoleWrite(
        common::text::Format(" FOV center Dec            = %7.2f deg\n\n", static_cast<float>(cal.decCenterDeg)));
    static const char* const labels[10] = {" 1  ", " x  ", " y  ", " xx ", " xy ", " yy ", " xxx", " xxy", " xyy", " yyy"};
    const int rows = cal.fitOrder == 1 ? 3 : 10;
    for (int i = 0; i < rows; ++i)
        os::ConsoleWrite(
            common::text::Format("%s Xcoef = %15.6e    Ycoef = %15.6e \n", labels[i], cal.Xcoef[i], cal.Ycoef[i]));
    os::ConsoleWrite(common::text::Format(" -----\n Mean O-C = %7.3f +- %7.3f arcmin\n", cal.meanOC, cal.sigmaOC));
}

void WriteCALfile(const common::cal::CALcameraParameters& camera, const CALrecord& cal,
                  const common::cal::CALphotometricLimits& limits, const std::string& folder) {
    std::string path = folder + common::cal::CALfileName(cal);
    std::string error;
    if (!common::cal::WriteCALtext(path, cal, camera, limits, &error)) {
        char message[1200];
        std::snprintf(message, sizeof message, " Cannot open calibration file %s for writing \n", path.c_str());
        CalibrationFatalExit(message);
    }
}

}  // namespace calibration
