#include "lib/calibration/star_catalog.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <vector>

#include "lib/calibration/cal_exit.h"
#include "lib/calibration/sky_conversions.h"
#include "common/numeric/heap_sort.h"
#include "common/cal/plate_model.h"
#include "common/cal/star_catalog_lines.h"
#include "common/astro/time_coords.h"
#include "base/console.h"
#include "common/text/format.h"

using common::astro::CalendarDateTime;
using common::astro::JulianDateTime;
using common::astro::LocalSiderealTime;
using common::astro::RADec2Standard;
using common::cal::CALrecord;
using common::cal::Standard2Polyxy;

namespace calibration {
namespace {

constexpr double kPi = 3.14159265358979323846;

// One accepted catalog line, angles already in radians; mag is its passband magnitude.
struct ReadStar {
    double ra, dec, V, BV, R, I, mag;
};

}  // namespace

double PassbandFlux(const common::cal::CALcameraParameters& camera, double B, double V, double R, double I) {
    return camera.spectralB * 6.4e-11 * std::pow(10.0, -B / 2.5) + camera.spectralV * 3.67e-11 * std::pow(10.0, -V / 2.5) +
           camera.spectralR * 1.92e-11 * std::pow(10.0, -R / 2.5) + camera.spectralI * 9.39e-12 * std::pow(10.0, -I / 2.5);
}

double PassbandMagnitude(const common::cal::CALcameraParameters& camera, double V, double BV, double R, double I) {
    // The magnitude is measured against a fixed reference star, so it is 0 for that star. A camera
    // whose spectral responses are all zero gives 0/0, which is NaN.
    return -2.5 * std::log10(PassbandFlux(camera, V + BV, V, R, I) / PassbandFlux(camera, 0.03, 0.03, 0.01, 6.85));
}

void Catalog_Sky_Cone(CalContext& ctx, double radius, double ra0, double dec0) {
    // Sentinels make lowest > highest, so a bin the cone never reaches admits no star.
    ctx.coneLowest.fill(100);
    ctx.coneHighest.fill(-100);
    const double cosRadius = std::cos(radius);
    for (int e = -90; e <= 90; ++e) {
        const double d = e * kPi / 180.0;
        for (int i = 0; i < kConeBins; ++i) {
            // Cosine of the angular distance from the centre to a whole-degree Dec and a
            // half-degree RA bin; being larger than cos(radius) means inside the cone.
            double c = std::sin(d) * std::sin(dec0) + std::cos(d) * std::cos(dec0) * std::cos(ra0 - i * 0.5 * kPi / 180.0);
            if (c > cosRadius) {
                if (e < ctx.coneLowest[static_cast<size_t>(i)]) ctx.coneLowest[static_cast<size_t>(i)] = e;
                if (e > ctx.coneHighest[static_cast<size_t>(i)]) ctx.coneHighest[static_cast<size_t>(i)] = e;
            }
        }
    }
}

void Sort_Catalog_Index(const double* magnitudes, int n, int* index) { common::numeric::HeapSortIndex(n, index, magnitudes); }

int Read_Star_Catalog(CalContext& ctx) {
    std::ifstream file(ctx.catalogPath);
    if (!file) {
        char message[1200];
        std::snprintf(message, sizeof message, " Could not open star catalog file %s for reading \n", ctx.catalogPath.c_str());
        CalibrationFatalExit(message);
    }
    os::ConsoleWrite("\n Reading Star Catalog \n");
    // Magnitude limit: a star is kept only at or below L.
    double L = 10.0;
    std::vector<ReadStar> stars;
    stars.reserve(kMaxCatalogStars);
    int skipped = 0;
    std::string line;
    while (std::getline(file, line)) {
        common::cal::StarCatalogLine entry;
        switch (common::cal::ParseStarCatalogLine(line, entry)) {
        case common::cal::StarCatalogLineKind::Blank: continue;
        case common::cal::StarCatalogLineKind::Damaged: ++skipped; continue;
        case common::cal::StarCatalogLineKind::Star: break;
        }
        const double ra = entry.ra;  // in [0, 360)
        // Catalog RA in degrees maps to a half-degree bin: 123.7 gives bin 247.
        int bin = static_cast<int>(2.0 * ra);
        if (bin < 0 || bin >= kConeBins) bin = 0;
        // Both comparisons are strict, so a star must lie strictly between the bin's whole-degree
        // bounds. With bounds 10 and 20, Dec 10.5 is kept but 10.0 is not.
        if (!(ctx.coneLowest[static_cast<size_t>(bin)] < entry.dec && entry.dec < ctx.coneHighest[static_cast<size_t>(bin)]))
            continue;
        ReadStar s{ra * kPi / 180.0, entry.dec * kPi / 180.0, entry.V, entry.BV, entry.R, entry.I, 0.0};
        s.mag = PassbandMagnitude(ctx.camera, s.V, s.BV, s.R, s.I);
        // A camera blind to every band gives no magnitude at all: such a star cannot be placed.
        if (!std::isfinite(s.mag) || !(s.mag <= L)) continue;
        stars.push_back(s);
        // Once the table is full, L is recomputed from the stars held, and later stars are judged
        // against it.
        if (static_cast<int>(stars.size()) >= kMaxCatalogStars)
            L = common::cal::LowerMagnitudeLimit(stars, L, kMaxCatalogStars, [](const ReadStar& k) { return k.mag; });
    }
    common::cal::PrintSkippedStarCatalogLines(skipped);
    os::ConsoleWrite(common::text::Format("\n Magnitude Limit for Catalog Display = %f\n", L));
    ctx.magnitudeLimit = L;
    const int n = static_cast<int>(stars.size());
    std::vector<double> mags(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) mags[static_cast<size_t>(i)] = stars[static_cast<size_t>(i)].mag;
    std::vector<int> index(static_cast<size_t>(n));
    Sort_Catalog_Index(mags.data(), n, index.data());
    // Slots beyond the count are reset to empty entries.
    for (auto& c : ctx.catalog) c = CatalogStar{};
    // The sorted index is ascending by magnitude, so slot 0 holds the brightest star.
    for (int k = 0; k < n; ++k) {
        const ReadStar& s = stars[static_cast<size_t>(index[static_cast<size_t>(k)])];
        CatalogStar& c = ctx.catalog[static_cast<size_t>(k)];
        c.flag = 1;
        c.ra = s.ra;
        c.dec = s.dec;
        c.V = s.V;
        c.BV = s.BV;
        c.R = s.R;
        c.I = s.I;
        c.passbandMag = s.mag;
    }
    ctx.catalogCount = n;
    return n;
}

void SetBlockTime(PlateState& plate, double jdStart, double frameRate) {
    // The middle of a 256-frame block: at 25 frames/s this is 128.5 / 25 = 5.14 s after jdStart,
    // expressed in days.
    plate.jdBlock = jdStart + 128.5 / frameRate / 86400.0;
    CalendarDateTime(plate.jdBlock, plate.year, plate.month, plate.day, plate.hour, plate.minute, plate.second,
                     plate.millisecond);
    plate.lst = LocalSiderealTime(plate.jdBlock, plate.longitude * kDegPerRad) / kDegPerRad;
}

double Field_Roll_From_Horizon(CalContext& ctx, double ra0, double dec0) {
    PlateState& p = ctx.plate;
    // Works the other way from SetBlockTime: the Julian date and sidereal time are rebuilt from
    // the plate state's calendar fields.
    p.jdBlock = JulianDateTime(p.year, p.month, p.day, p.hour, p.minute, p.second, p.millisecond);
    p.lst = LocalSiderealTime(p.jdBlock, p.longitude * kDegPerRad) / kDegPerRad;
    RADec2AzEl_Site(p, ra0, dec0, p.azCenter, p.elCenter);
    double ra1, dec1;
    // Steps 100 plate scales along azimuth at the centre's elevation. Its direction in standard
    // coordinates is the horizon's tilt, which atan2(-Y, X) turns into the roll.
    AzEl2RADec_Site(p, p.azCenter + 100.0 * p.scaleRad, p.elCenter, ra1, dec1);
    double X, Y;
    RADec2Standard(ra1, dec1, ra0, dec0, X, Y);
    return std::atan2(-Y, X);
}

namespace {

void Finish(CalContext& ctx, CatalogStar& c) {
    // Rounds to the nearest pixel: col 12.6 gives 13, and -0.4 gives 0, which still counts as
    // inside.
    const double r = std::trunc(c.row + 0.5), k = std::trunc(c.col + 0.5);
    const bool inside = std::isfinite(r) && std::isfinite(k) && r >= 0 && r < ctx.rows && k >= 0 && k < ctx.cols;
    c.irow = inside ? static_cast<int16_t>(r) : -1;
    c.icol = inside ? static_cast<int16_t>(k) : -1;
    double az = 0.0, el = -1.0;
    // Elevation is computed only for stars on the image. Off-image stars keep el = -1 and get
    // pixel -1 and flag 0.
    if (inside) RADec2AzEl_Site(ctx.plate, c.ra, c.dec, az, el);
    c.flag = (inside && el >= 0.0) ? 1 : 0;
}

}  // namespace

void Project_Catalog_Conformal(CalContext& ctx) {
    const PlateState& p = ctx.plate;
    const double ct = std::cos(p.roll), st = std::sin(p.roll);
    for (int i = 0; i < ctx.catalogCount; ++i) {
        CatalogStar& c = ctx.catalog[static_cast<size_t>(i)];
        RADec2Standard(c.ra, c.dec, p.raCenter, p.decCenter, c.X, c.Y);
        // Rotates by the roll, divides by the scale into pixels and adds the offsets. y grows
        // upward, so row = crow - y.
        c.x = (c.X * ct - c.Y * st) / p.scaleRad + p.ut;
        c.y = (c.X * st + c.Y * ct) / p.scaleRad + p.vt;
        c.row = ctx.crow - c.y;
        c.col = c.x + ctx.ccol;
        Finish(ctx, c);
    }
}

void Project_Catalog_Plate(CalContext& ctx, CALrecord& cal) {
    const PlateState& p = ctx.plate;
    for (int i = 0; i < ctx.catalogCount; ++i) {
        CatalogStar& c = ctx.catalog[static_cast<size_t>(i)];
        RADec2Standard(c.ra, c.dec, p.raCenter, p.decCenter, c.X, c.Y);
        // A standard X of 1e29 or more is treated as not projectable. The pixel becomes 1e30,
        // which Finish marks as outside.
        if (c.X >= 1e29) {
            c.row = c.col = 1e30;
        } else {
            Standard2Polyxy(cal, c.X, c.Y, c.col, c.row);
        }
        // x and y are rederived from the model's pixel, measured from the centre with y upward.
        c.x = c.col - ctx.ccol;
        c.y = ctx.crow - c.row;
        Finish(ctx, c);
    }
}

}  // namespace calibration
