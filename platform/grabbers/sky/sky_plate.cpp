#include "platform/grabbers/sky/sky_plate.h"

#include <cmath>

namespace grabbers::sky {
namespace {
constexpr double kDeg = 3.14159265358979323846 / 180.0;
}

SkyPlate MakeSkyPlate(int rows, int cols, double fovWidthDeg, double centreRaDeg,
                      double centreDecDeg, double rollDeg) {
    SkyPlate p;
    p.rows = rows;
    p.cols = cols;
    p.colcen = cols / 2.0;
    p.rowcen = rows / 2.0;
    p.centreRaDeg = centreRaDeg;
    p.centreDecDeg = centreDecDeg;
    p.scaleArcminPerPixel = fovWidthDeg * 60.0 / cols;
    p.rollDeg = rollDeg;
    // Tangent-plane units per pixel at the centre.
    double s = std::tan(p.scaleArcminPerPixel / 60.0 * kDeg);
    double c = std::cos(rollDeg * kDeg), n = std::sin(rollDeg * kDeg);
    p.xCoef = {0.0, s * c, -s * n};
    p.yCoef = {0.0, s * n, s * c};
    return p;
}

void PlatePixelToStandard(const SkyPlate& p, double col, double row, double& xStd, double& yStd) {
    double x = col - p.colcen, y = p.rowcen - row;
    xStd = p.xCoef[0] + p.xCoef[1] * x + p.xCoef[2] * y;
    yStd = p.yCoef[0] + p.yCoef[1] * x + p.yCoef[2] * y;
}

void PlateStandardToPixel(const SkyPlate& p, double xStd, double yStd, double& col, double& row) {
    double a = p.xCoef[1], b = p.xCoef[2], c = p.yCoef[1], d = p.yCoef[2];
    double det = a * d - b * c;
    double u = xStd - p.xCoef[0], v = yStd - p.yCoef[0];
    double x = (d * u - b * v) / det;
    double y = (a * v - c * u) / det;
    col = p.colcen + x;
    row = p.rowcen - y;
}

bool SkyRADecToStandard(double ra, double dec, double ra0, double dec0, double& xStd, double& yStd) {
    double dRa = ra - ra0;
    double cosc = std::sin(dec0) * std::sin(dec) + std::cos(dec0) * std::cos(dec) * std::cos(dRa);
    if (cosc <= 1e-12) return false;
    xStd = -std::cos(dec) * std::sin(dRa) / cosc;
    yStd = (std::cos(dec0) * std::sin(dec) - std::sin(dec0) * std::cos(dec) * std::cos(dRa)) / cosc;
    return true;
}

void SkyStandardToRADec(double xStd, double yStd, double ra0, double dec0, double& ra, double& dec) {
    double f = std::sqrt(xStd * xStd + 1.0 + yStd * yStd);
    dec = std::asin((std::cos(dec0) * yStd + std::sin(dec0)) / f);
    ra = ra0 - std::atan2(xStd, std::cos(dec0) - yStd * std::sin(dec0));
    const double twoPi = 2.0 * 3.14159265358979323846;
    ra = std::fmod(ra, twoPi);
    if (ra < 0.0) ra += twoPi;
}

}  // namespace grabbers::sky
