/*
 * Pairs the stars found on an image with catalog stars and runs one automatic plate calibration
 * from them. Auto_Calibrate sets the plate state from the working record and moves its RA centre
 * on by the elapsed time. It then finds and measures the stars, reads and projects the catalog,
 * and pairs them through Auto_Match_Stars and PairFoundAndCatalogStars. Before each cubic or
 * shape-keeping fit, Load_Cal_Stars copies the pairs and the plate into the fit record; the fit is
 * then refined, checked over the field and kept in the working record. All steps share the
 * context's plate, pairs and fit record, so their order matters.
 */
#include "lib/calibration/star_matching.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include "lib/calibration/plate_check.h"
#include "lib/calibration/plate_fits.h"
#include "lib/calibration/star_catalog.h"
#include "lib/calibration/star_finding.h"
#include "common/ff/ff_file.h"
#include "common/cal/plate_model.h"
#include "common/astro/time_coords.h"
#include "base/console.h"
#include "common/text/format.h"

using common::astro::JulianDateTime;
using common::cal::CAL_MAX_STARS;
using common::cal::CALrecord;
using common::cal::CALstar;
using common::cal::Compute_Inverse_Poly;
using common::ff::FFcompressionState;

namespace calibration {
namespace {

constexpr double kPi = 3.14159265358979323846;
// Radians the RA centre advances per day of time between the record and the block being
// calibrated.
constexpr double kEarthRadiansPerDay = 6.300387726895508;
// The most found stars and catalog stars the pairing keeps; the brightest of each survive.
constexpr int kKeptFound = 600;
constexpr int kKeptCatalog = 500;
// A squared pixel distance, so a pair's positions must lie under about 3.46 pixels apart.
constexpr double kPairDistance2 = 12.0;

// The fields of a found star that the pairing keeps and copies into a pair.
struct KeptFound {
    double x, y, logInt, flux, rawSum;
};

}  // namespace

// Clamps the count to CAL_MAX_STARS, so any pairs beyond it are left out of the record. Angles go
// in as degrees except the centre, which is also kept in radians.
void Load_Cal_Stars(CalContext& ctx, CALrecord& cal) {
    const PlateState& p = ctx.plate;
    const int n = ctx.pairCount < CAL_MAX_STARS ? ctx.pairCount : CAL_MAX_STARS;
    cal.nstars = n;
    cal.colcen = ctx.ccol;
    cal.rowcen = ctx.crow;
    cal.year = p.year, cal.month = p.month, cal.day = p.day;
    cal.hour = p.hour, cal.minute = p.minute, cal.second = p.second, cal.millisecond = p.millisecond;
    cal.raCenterDeg = p.raCenter * kDegPerRad;
    cal.decCenterDeg = p.decCenter * kDegPerRad;
    cal.raCenterRad = cal.raCenterDeg / kDegPerRad;
    cal.decCenterRad = cal.decCenterDeg / kDegPerRad;
    cal.heightKm = p.heightKm;
    cal.latitudeDeg = p.latitude * kDegPerRad;
    cal.longitudeDeg = p.longitude * kDegPerRad;
    cal.lstDeg = p.lst * kDegPerRad;
    cal.A = ctx.phot.A;
    cal.B = ctx.phot.B;
    cal.C = ctx.phot.C;
    cal.D = ctx.phot.D;
    cal.plateRollRad = p.roll;
    cal.plateScaleRad = p.scaleRad;
    cal.tangentOffsetX = p.ut;
    cal.tangentOffsetY = p.vt;
    for (int i = 0; i < n; ++i) {
        const StarPair& s = ctx.pairs[static_cast<size_t>(i)];
        CALstar& star = cal.stars[static_cast<size_t>(i)];
        // Resets the slot so that fields not set below hold their defaults rather than an older
        // star's values.
        star = CALstar{};
        star.ra = s.ra * kDegPerRad;
        star.dec = s.dec * kDegPerRad;
        star.row = s.row;
        star.col = s.col;
        star.V = s.V;
        star.BV = s.BV;
        star.R = s.R;
        star.I = s.I;
        star.passbandMag = s.passbandMag;
        star.logInt = s.logInt;
        star.logVig = s.logVig;
        star.logFlux = s.logFlux;
        // Caps flux and sum at 2e9 so the int32 cast stays in range; fmin also turns a NaN into
        // 2e9.
        star.flux = static_cast<int32_t>(std::fmin(2e9, s.flux));
        star.apertureSum = static_cast<int32_t>(std::fmin(2e9, s.rawSum));
    }
}

// Each catalog star pairs with its nearest kept found star. Several catalog stars may therefore
// share one found star, and the pairs follow the order of the kept catalog list, not brightness.
std::vector<StarPair> PairFoundAndCatalogStars(const CalContext& ctx, int catalogCount) {
    std::vector<KeptFound> found;
    for (int k = 0; k < ctx.foundCount; ++k) {
        const FoundStar& f = ctx.found[static_cast<size_t>(k)];
        // Only found stars with flag 1 may pair; other slots never reach the distance test.
        if (f.flag != 1) continue;
        KeptFound entry{f.x, f.y, f.logInt, f.flux, f.rawSum};
        if (static_cast<int>(found.size()) < kKeptFound) {
            found.push_back(entry);
            continue;
        }
        // Once 600 are kept, a new star replaces the faintest kept one, but only if strictly
        // brighter; ties keep the earlier star.
        size_t smallest = 0;
        for (size_t i = 1; i < found.size(); ++i)
            if (found[i].flux < found[smallest].flux) smallest = i;
        if (entry.flux > found[smallest].flux) found[smallest] = entry;
    }
    std::vector<int> stars;
    const int n = catalogCount < kMaxCatalogStars ? catalogCount : kMaxCatalogStars;
    for (int k = 0; k < n; ++k) {
        if (static_cast<int>(stars.size()) < kKeptCatalog) {
            stars.push_back(k);
            continue;
        }
        size_t largest = 0;
        for (size_t i = 1; i < stars.size(); ++i)
            if (ctx.catalog[static_cast<size_t>(stars[i])].passbandMag > ctx.catalog[static_cast<size_t>(stars[largest])].passbandMag)
                largest = i;
        // Smaller passband magnitude is brighter, so the faintest kept catalog star is replaced;
        // ties keep the earlier one.
        if (ctx.catalog[static_cast<size_t>(k)].passbandMag < ctx.catalog[static_cast<size_t>(stars[largest])].passbandMag)
            stars[largest] = k;
    }
    std::vector<StarPair> pairs;
    for (int k : stars) {
        const CatalogStar& c = ctx.catalog[static_cast<size_t>(k)];
        int best = -1;
        double bestD2 = 0.0;
        for (size_t i = 0; i < found.size(); ++i) {
            double dx = c.x - found[i].x, dy = c.y - found[i].y, d2 = dx * dx + dy * dy;
            if (best < 0 || d2 < bestD2) {
                best = static_cast<int>(i);
                bestD2 = d2;
            }
        }
        // The negated test also rejects a NaN distance. With no found stars, best stays -1 and
        // nothing pairs.
        if (best < 0 || !(bestD2 < kPairDistance2) || static_cast<int>(pairs.size()) >= kMaxPairs) continue;
        const KeptFound& f = found[static_cast<size_t>(best)];
        StarPair& p = pairs.emplace_back();
        // Found positions are relative to the centre with y upward. For example, y = 50 with crow
        // = 240 gives row 190.
        p.row = ctx.crow - f.y;
        p.col = ctx.ccol + f.x;
        p.ra = c.ra;
        p.dec = c.dec;
        p.V = c.V;
        p.BV = c.BV;
        p.R = c.R;
        p.I = c.I;
        p.passbandMag = c.passbandMag;
        p.x = f.x;
        p.y = f.y;
        p.logInt = f.logInt;
        p.flux = f.flux;
        p.rawSum = f.rawSum;
        p.catalogIndex = static_cast<int16_t>(k);
    }
    return pairs;
}

// Replaces the context's pair table and count, even when no pair is found.
int Auto_Match_Stars(CalContext& ctx, int catalogCount) {
    const std::vector<StarPair> pairs = PairFoundAndCatalogStars(ctx, catalogCount);
    std::copy(pairs.begin(), pairs.end(), ctx.pairs.begin());
    ctx.pairCount = static_cast<int>(pairs.size());
    os::ConsoleWrite(common::text::Format(" nstars %li \n", static_cast<long>(ctx.pairCount)));
    return ctx.pairCount;
}

void PlateStateFromRecord(CalContext& ctx, const CALrecord& cal) {
    PlateState& p = ctx.plate;
    p.scaleRad = cal.plateScaleRad;
    p.scaleArcmin = cal.plateScaleRad * 60.0 * kDegPerRad;
    p.roll = cal.plateRollRad;
    p.ut = p.vt = 0.0;
    p.fovWidthDeg = ctx.cols * p.scaleRad * 180.0 / kPi;
    p.fovHeightDeg = ctx.rows * p.scaleRad * 180.0 / kPi;
    p.raCenter = cal.raCenterRad;
    p.decCenter = cal.decCenterRad;
    p.raCenterDeg = p.raCenter * kDegPerRad;
    p.decCenterDeg = p.decCenter * kDegPerRad;
    ctx.phot.colourLimit = 1.2;
    p.latitude = cal.latitudeDeg / kDegPerRad;
    p.longitude = cal.longitudeDeg / kDegPerRad;
    p.heightKm = cal.heightKm;
    p.frameRate = cal.frameRate;
}

namespace {

// Does nothing without a log, so callers need not check it.
void LogFit(std::FILE* log, const CALrecord& cal) {
    if (log == nullptr) return;
    std::fprintf(log, "                                          Nstars=%3d, O-C=%9.2f arcmin\n", cal.nstars, cal.meanOC);
    std::fflush(log);
}

// Serves both for too few pairs and for a fit that refuses the pairs.
int TooFew() {
    os::ConsoleWrite("\n Insufficent number of stars for Cubic Cal - find another image\n");
    return kAutoCalTooFewPairs;
}

}  // namespace

int Auto_Calibrate(CalContext& ctx, const FFcompressionState& ff, CALrecord& working, int minStars, std::FILE* log,
                   const CALrecord* lens, AutoCalibration* came) {
    // Cleared first, so a caller never sees a result from an earlier run.
    if (came != nullptr) *came = {};
    Check_Image_Size(ctx, ff.rows, ff.cols);
    auto name = common::ff::ParseFFName(ff.name, true);
    // An FF name that does not parse gives a Julian date of 0.
    double jdFF = name ? JulianDateTime(name->year, name->month, name->day, name->hour, name->minute, name->second,
                                        name->millisecond)
                       : 0.0;
    PlateStateFromRecord(ctx, working);
    SetBlockTime(ctx.plate, jdFF, working.frameRate);
    const double jdCal = JulianDateTime(working.year, working.month, working.day, working.hour, working.minute,
                                        working.second, working.millisecond);
    // Half a day between the record and the block moves the centre by about 3.15 radians.
    ctx.plate.raCenter += (ctx.plate.jdBlock - jdCal) * kEarthRadiansPerDay;
    ctx.plate.raCenterDeg = ctx.plate.raCenter * kDegPerRad;

    PrepareStarImage(ctx, ff.avepixel);
    Find_Stars_Centroids(ctx);
    Star_Aperture_Photometry(ctx);
    const PlateState& p = ctx.plate;
    // The cone radius is half the FOV diagonal. For example, a 37.3 × 28 degree field gives a
    // radius of about 23.3 degrees.
    Catalog_Sky_Cone(ctx, (kPi / 180.0) * 0.5 * std::hypot(p.fovWidthDeg, p.fovHeightDeg), p.raCenter, p.decCenter);
    Read_Star_Catalog(ctx);
    Project_Catalog_Plate(ctx, working);

    const int n = Auto_Match_Stars(ctx, ctx.catalogCount);
    // Fewer than 10 pairs stop the run before any fit.
    if (n < 10) return TooFew();

    CALrecord& fit = *ctx.fit;
    // Kept so that the cubic and the shape-keeping fit both start from the same pointing.
    const double keptRa = ctx.plate.raCenter, keptDec = ctx.plate.decCenter;
    if (Print_Cal_Summary(ctx, n) != 0) return TooFew();
    Photometry_Fit(ctx, n);
    // Never fewer stars than make the fit's O-C mean something, whatever minimum was asked for.
    const int least = LeastStarsForFit(3, minStars);
    // Fits the pairs (a cubic, or keeping a shape) and refines while at least `least` stars stay.
    auto fitAndRefine = [&](const CALrecord* keptShape) {
        ctx.plate.raCenter = keptRa;
        ctx.plate.decCenter = keptDec;
        Load_Cal_Stars(ctx, fit);
        fit.camera = working.camera;
        fit.frameRate = working.frameRate;
        if ((keptShape != nullptr ? Calibrate_KeepingShape(fit, *keptShape) : Calibrate_Cubic(fit)) != 0)
            return TooFew();
        Compute_Inverse_Poly(fit);
        ctx.plate.raCenter = fit.raCenterRad;
        ctx.plate.decCenter = fit.decCenterRad;
        Project_Catalog_Plate(ctx, fit);
        // Working takes the first fit, so a too-few result below still leaves it there.
        working = fit;
        LogFit(log, fit);
        if (fit.nstars < least) return kAutoCalTooFewStars;
        for (;;) {
            const int before = fit.nstars;
            // Saved before each refinement. When a refinement drops below least, working keeps the
            // last fit that had enough stars while fit holds the reduced one.
            working = fit;
            if (Calibrate_Refinement(fit, keptShape) != 0) break;  // the refit was refused: keep the last fit
            Compute_Inverse_Poly(fit);
            LogFit(log, fit);
            // Stops when the refinement removes no star, or when too few stay.
            if (fit.nstars < least || fit.nstars == before) break;
        }
        return kAutoCalOk;
    };
    int result = fitAndRefine(nullptr);
    if (result != kAutoCalOk) return result;
    // The survivors' O-C alone cannot tell a plate that is right over the field from one that
    // is right only where its survivors are: every star the plate pairs must bear it out, and
    // the survivors must hold it everywhere in the frame.
    PlateCheck check = CheckPlateOverTheField(ctx, working, minStars);
    // The shape-keeping fit is tried only when coverage fails and a lens is given; otherwise the
    // cubic's check decides.
    if (!check.cover.Covered() && lens != nullptr) {
        // Clouds or an obstacle leave part of the frame without stars: fit only what the stars
        // can hold there, the camera's turn, scale and pointing, and keep its lens as the
        // previous plate has it.
        os::ConsoleWrite(common::text::Format("\n The stars do not cover the field for a cubic (%s): keeping the "
                                              "shape of the previous plate\n",
                                              check.why.c_str()));
        if (log != nullptr) {
            std::fprintf(log, "                                          Keeping the previous plate's shape: %s\n",
                         check.why.c_str());
            std::fflush(log);
        }
        // A copy of the cubic, restored below if the shape-keeping fit fails.
        auto cubic = std::make_unique<CALrecord>(working);
        const int kept = fitAndRefine(lens);
        if (kept == kAutoCalOk) {
            // Checked again against the lens. In that case `came` reports the kept shape and
            // whether the stars refused it.
            check = CheckPlateOverTheField(ctx, working, minStars, lens, true);
            if (came != nullptr) *came = {true, check.shapeMisfit};
        } else {
            working = *cubic;
            fit = *cubic;
        }
    }
    // When the shape-keeping fit failed, this is still the cubic's check.
    if (!check.confirmed) {
        os::ConsoleWrite(common::text::Format("\n The fit does not hold over the field: %s\n", check.why.c_str()));
        if (log != nullptr) {
            std::fprintf(log, "                                          Not confirmed: %s\n", check.why.c_str());
            std::fflush(log);
        }
        result = kAutoCalNotConfirmed;
    }
    // Projects with fit, then with working, so the catalog positions left in the context come from
    // the working record.
    ctx.plate.raCenter = fit.raCenterRad;
    ctx.plate.decCenter = fit.decCenterRad;
    Project_Catalog_Plate(ctx, fit);
    Project_Catalog_Plate(ctx, working);
    return result;
}

}  // namespace calibration
