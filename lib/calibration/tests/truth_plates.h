#pragma once
// Truth plates made by code for the calibration tests: a record with a known model, and the
// exact sky positions of a grid of pixels through it.
#include <cmath>

#include "lib/calibration/cal_context.h"
#include "lib/calibration/plate_fits.h"
#include "common/cal/plate_model.h"

namespace caltest {

constexpr double kPi = 3.14159265358979323846;

struct TruthCase {
    const char* name;
    double raDeg, decDeg, rollDeg, scaleArcmin;
    double cubic;  // radial term k: X += k x r^2, Y += k y r^2 (standard units per pixel^3)
};

// A 640 x 480 truth record: conformal linear terms turned by the roll, plus an exactly cubic
// radial distortion.
inline common::cal::CALrecord TruthRecord(const TruthCase& t) {
    common::cal::CALrecord cal;
    cal.camera = 42;
    cal.year = 2026, cal.month = 12, cal.day = 14, cal.hour = 2, cal.minute = 0, cal.second = 0;
    cal.longitudeDeg = -10.0;
    cal.latitudeDeg = 45.0;
    cal.lstDeg = 30.0;
    cal.frameRate = 30.0;
    cal.colcen = 319.5;
    cal.rowcen = 239.5;
    cal.raCenterDeg = t.raDeg;
    cal.decCenterDeg = t.decDeg;
    cal.raCenterRad = t.raDeg / calibration::kDegPerRad;
    cal.decCenterRad = t.decDeg / calibration::kDegPerRad;
    cal.plateScaleArcmin = t.scaleArcmin;
    cal.plateScaleRad = t.scaleArcmin / 60.0 / calibration::kDegPerRad;
    const double s = std::tan(t.scaleArcmin / 60.0 * kPi / 180.0);
    const double c = std::cos(t.rollDeg * kPi / 180.0), n = std::sin(t.rollDeg * kPi / 180.0);
    cal.Xcoef[1] = s * c;
    cal.Xcoef[2] = -s * n;
    cal.Ycoef[1] = s * n;
    cal.Ycoef[2] = s * c;
    if (t.cubic != 0.0) {
        // X = a x + b y + k (ax + by)(x^2 + y^2), similarly Y: a radial term about the centre.
        const double k = t.cubic;
        const double a = cal.Xcoef[1], b = cal.Xcoef[2], d = cal.Ycoef[1], e = cal.Ycoef[2];
        cal.Xcoef[6] = k * a, cal.Xcoef[7] = k * b, cal.Xcoef[8] = k * a, cal.Xcoef[9] = k * b;
        cal.Ycoef[6] = k * d, cal.Ycoef[7] = k * e, cal.Ycoef[8] = k * d, cal.Ycoef[9] = k * e;
        cal.fitOrder = 3;
    } else {
        cal.fitOrder = 1;
    }
    common::cal::Compute_Inverse_Poly(cal);
    return cal;
}

// Fills the record's star table with a grid of pixels (nx x ny over the frame, inset by 20
// pixels) and their exact catalog positions through the truth model.
inline void GridStars(const common::cal::CALrecord& truth, common::cal::CALrecord& cal, int nx, int ny) {
    cal.nstars = 0;
    for (int i = 0; i < nx; ++i)
        for (int j = 0; j < ny; ++j) {
            common::cal::CALstar& s = cal.stars[static_cast<size_t>(cal.nstars++)];
            s = common::cal::CALstar{};
            s.col = 20.0 + (2.0 * truth.colcen - 40.0) * (nx > 1 ? i / (nx - 1.0) : 0.5) + 0.37 * j;
            s.row = 20.0 + (2.0 * truth.rowcen - 40.0) * (ny > 1 ? j / (ny - 1.0) : 0.5) + 0.21 * i;
            double ra = 0, dec = 0;
            calibration::PixelToRADec(truth, s.col, s.row, ra, dec);
            s.ra = ra * calibration::kDegPerRad;
            s.dec = dec * calibration::kDegPerRad;
        }
}

// The largest distance, in pixels of the truth's plate scale, between the sky points of the
// record and of the truth over a 17 x 13 grid of the frame less `inset` of its size at each side:
// the central 80 % by default, edge to edge with an inset of 0.
inline double WorstPixelError(const common::cal::CALrecord& cal, const common::cal::CALrecord& truth,
                              double inset = 0.1) {
    const double cols = 2.0 * truth.colcen + 1.0, rows = 2.0 * truth.rowcen + 1.0;
    double worst = 0.0;
    for (int i = 0; i <= 16; ++i)
        for (int j = 0; j <= 12; ++j) {
            const double col = inset * cols + (1.0 - 2.0 * inset) * cols * i / 16.0,
                         row = inset * rows + (1.0 - 2.0 * inset) * rows * j / 12.0;
            double ra = 0, dec = 0, raT = 0, decT = 0;
            calibration::PixelToRADec(cal, col, row, ra, dec);
            calibration::PixelToRADec(truth, col, row, raT, decT);
            worst = std::fmax(worst, calibration::AngularDistance(ra, dec, raT, decT) * calibration::kDegPerRad *
                                         60.0 / truth.plateScaleArcmin);
        }
    return worst;
}

}  // namespace caltest
