#include "lib/calibration/plate_check.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <memory>
#include <optional>
#include <vector>

#include "lib/calibration/plate_fits.h"
#include "lib/calibration/star_catalog.h"
#include "lib/calibration/star_matching.h"
#include "common/cal/plate_model.h"
#include "common/text/format.h"

using common::cal::CAL_MAX_STARS;
using common::cal::CALrecord;
using common::cal::CALstar;

namespace calibration {
namespace {

const char* const kQuadrantNames[4] = {"upper left", "upper right", "lower left", "lower right"};

// The gain of a least-squares polynomial of the plate's order over its stars. Its leverage at a
// point is t^T (sum of t t^T over the stars)^-1 t, t the terms of the point (pixels normalised as
// the fit normalises them); the leverages at the stars add up to the number of terms.
FieldCover PolynomialCover(const CALrecord& plate) {
    FieldCover cover;
    const int terms = PlateTermCount(plate.fitOrder);
    const int stars = std::min(plate.nstars, CAL_MAX_STARS);
    if (stars < terms) {
        cover.gain = INFINITY;
        return cover;
    }
    const double L = std::fmax(plate.colcen, plate.rowcen);
    double N[100] = {};
    for (int s = 0; s < stars; ++s) {
        const CALstar& star = plate.stars[static_cast<size_t>(s)];
        double t[10];
        common::cal::PlatePolynomialTerms((star.col - plate.colcen) / L, (plate.rowcen - star.row) / L, t);
        for (int i = 0; i < terms; ++i)
            for (int j = 0; j < terms; ++j) N[i * 10 + j] += t[i] * t[j];
    }
    ForEachFramePoint(plate.colcen, plate.rowcen, [&](double col, double row) {
        double t[10], z[10], unused[10];
        common::cal::PlatePolynomialTerms((col - plate.colcen) / L, (plate.rowcen - row) / L, t);
        common::cal::SolveNormalEquations(terms, N, t, t, z, unused);
        double leverage = 0.0;
        for (int i = 0; i < terms; ++i) leverage += t[i] * z[i];
        const double gain = std::sqrt(std::fmax(0.0, leverage) * stars / terms);
        if (!(gain <= cover.gain)) cover = {gain, col, row};
    });
    return cover;
}

// The same for the shape-keeping fit Z = alpha W + gamma, two complex numbers: its leverage at a
// point is 1/n + |W - mean W|^2 / sum over the stars of |W_k - mean W|^2.
FieldCover ShapeCover(const CALrecord& plate, const CALrecord& shape) {
    FieldCover cover;
    const int stars = std::min(plate.nstars, CAL_MAX_STARS);
    std::vector<std::complex<double>> at(static_cast<size_t>(std::max(stars, 0)));
    std::complex<double> mean = 0.0;
    for (size_t s = 0; s < at.size(); ++s) {
        at[s] = ShapeAt(shape, plate.stars[s].col, plate.stars[s].row);
        mean += at[s];
    }
    mean /= std::max(stars, 1);
    double spread = 0.0;
    for (const std::complex<double>& w : at) spread += std::norm(w - mean);
    if (stars < 3 || !(spread > 0.0)) {
        cover.gain = INFINITY;
        return cover;
    }
    ForEachFramePoint(plate.colcen, plate.rowcen, [&](double col, double row) {
        const double leverage = 1.0 / stars + std::norm(ShapeAt(shape, col, row) - mean) / spread;
        const double gain = std::sqrt(leverage * stars / 2.0);
        if (!(gain <= cover.gain)) cover = {gain, col, row};
    });
    return cover;
}

// How a plate that keeps a shape lies against the stars of the clear sky (above).
struct ShapeOverTheSky {
    int stars = 0;              // paired and predicted within kAgreementPixels by the first cubic
    double farthestCol = 0.0;   // the column of those stars farthest from the centre pixel
    int outerStars = 0;         // the outer 1/kOuterShare of them
    double fromPixels = 0.0;    // from this distance to the centre pixel on
    double rmsPixels = 0.0;     // the plates' distance at the outer stars, root mean square
};

// A cubic over the stars that `through` pairs and predicts within `within` pixels, with one
// outlier pass, which drops stars that clouds half hid or that paired by chance; `paired` counts
// those stars before it. Null when they fix no cubic. Leaves the catalog's projection at
// `through`'s.
std::unique_ptr<CALrecord> CubicOverThePairs(CalContext& ctx, CALrecord& through, double within, int& paired) {
    ctx.plate.raCenter = through.raCenterRad;
    ctx.plate.decCenter = through.decCenterRad;
    Project_Catalog_Plate(ctx, through);
    auto cubic = std::make_unique<CALrecord>(through);
    cubic->nstars = 0;
    for (const StarPair& p : PairFoundAndCatalogStars(ctx, ctx.catalogCount)) {
        const CatalogStar& c = ctx.catalog[static_cast<size_t>(p.catalogIndex)];
        if (!(std::hypot(c.x - p.x, c.y - p.y) < within) || cubic->nstars >= CAL_MAX_STARS) continue;
        CALstar& star = cubic->stars[static_cast<size_t>(cubic->nstars++)];
        star = CALstar{};
        star.ra = p.ra * kDegPerRad;
        star.dec = p.dec * kDegPerRad;
        star.col = p.col;
        star.row = p.row;
    }
    paired = cubic->nstars;
    if (Calibrate_Cubic(*cubic) != 0 || Calibrate_Refinement(*cubic) != 0) return nullptr;
    common::cal::Compute_Inverse_Poly(*cubic);
    return cubic;
}

// The plate against the stars of the clear sky. The stars are paired through the plate itself,
// not through the cubic of the same pass: that cubic was refined from pairs that the start made,
// and where the start was off it can be pixels wrong at the edge of its stars, where it vouches
// for stars paired by chance that bend a cubic fitted over them. Pairs made through the plate
// hold no such stars where it is right; where its shape is wrong they still pair within the
// pairing radius, and a cubic free of the shape, fitted over them and over the stars it then
// predicts within kAgreementPixels, follows the lens. Leaves the catalog's projection at that
// cubic's.
ShapeOverTheSky KeptShapeOverTheSky(CalContext& ctx, CALrecord& plate) {
    ShapeOverTheSky judged;
    judged.rmsPixels = INFINITY;
    int paired = 0;
    const std::unique_ptr<CALrecord> first = CubicOverThePairs(ctx, plate, INFINITY, paired);
    if (!first) return judged;
    const std::unique_ptr<CALrecord> sky = CubicOverThePairs(ctx, *first, kAgreementPixels, judged.stars);
    if (!sky) return judged;
    double farthest = -1.0;
    for (int k = 0; k < sky->nstars; ++k) {
        const CALstar& star = sky->stars[static_cast<size_t>(k)];
        const double out = std::hypot(star.col - plate.colcen, star.row - plate.rowcen);
        if (out > farthest) farthest = out, judged.farthestCol = star.col;
    }
    // At the outer stars, which show the shape most, the kept shape must lie as near the free
    // polynomial as a right shape does. The outer quarter, so that a star that the edge of a
    // cloud half hid, which bends the free fit where it lies, does not decide alone.
    std::vector<std::pair<double, double>> outward;  // distance from the centre pixel, plates' distance
    for (int k = 0; k < sky->nstars; ++k) {
        const CALstar& star = sky->stars[static_cast<size_t>(k)];
        double ra = 0.0, dec = 0.0, raFree = 0.0, decFree = 0.0;
        PixelToRADec(plate, star.col, star.row, ra, dec);
        PixelToRADec(*sky, star.col, star.row, raFree, decFree);
        outward.emplace_back(std::hypot(star.col - plate.colcen, star.row - plate.rowcen),
                             AngularDistance(ra, dec, raFree, decFree) * kDegPerRad * 60.0 / plate.plateScaleArcmin);
    }
    std::sort(outward.begin(), outward.end());
    const size_t outer = outward.size() - outward.size() / kOuterShare;
    double sum2 = 0.0;
    for (size_t k = outer; k < outward.size(); ++k) sum2 += outward[k].second * outward[k].second;
    judged.outerStars = static_cast<int>(outward.size() - outer);
    judged.fromPixels = outer < outward.size() ? outward[outer].first : 0.0;
    judged.rmsPixels = judged.outerStars > 0 ? std::sqrt(sum2 / judged.outerStars) : INFINITY;
    return judged;
}

}  // namespace

int LeastStarsForFit(int fitOrder, int minStars) { return std::max(minStars, kStarsPerTerm * PlateTermCount(fitOrder)); }

FieldCover StarsCoverTheField(const CALrecord& plate, const CALrecord* keptShape) {
    return keptShape != nullptr ? ShapeCover(plate, *keptShape) : PolynomialCover(plate);
}

PlateCheck CheckPlateOverTheField(CalContext& ctx, CALrecord& plate, int minStars, const CALrecord* keptShape,
                                  bool overTheClearSky) {
    // The kept shape against the stars of the whole clear sky, before the catalog goes through
    // the plate itself.
    std::optional<ShapeOverTheSky> sky;
    if (keptShape != nullptr && overTheClearSky) sky = KeptShapeOverTheSky(ctx, plate);
    ctx.plate.raCenter = plate.raCenterRad;
    ctx.plate.decCenter = plate.decCenterRad;
    Project_Catalog_Plate(ctx, plate);
    PlateCheck check;
    check.cover = StarsCoverTheField(plate, keptShape);
    if (!check.cover.Covered())
        check.why = common::text::Format("the stars do not cover the field: near column %.0f, row %.0f the fit rests "
                                         "on none of its stars (it is %.1f times less sure there than at its stars, "
                                         "at most %.1f)",
                                         check.cover.col, check.cover.row, check.cover.gain, kMostUncertaintyGain);
    const double misfit = plate.plateScaleArcmin > 0.0 ? plate.meanOC / plate.plateScaleArcmin : INFINITY;
    if (check.why.empty() && keptShape != nullptr && !(misfit * check.cover.gain <= kMostCarriedMisfitPixels))
        check.why = common::text::Format("the previous plate's shape does not fit the stars: their mean O-C of %.2f "
                                         "pixels grows to %.2f pixels near column %.0f, row %.0f, where the plate "
                                         "rests on none of them (at most %.1f)",
                                         misfit, misfit * check.cover.gain, check.cover.col, check.cover.row,
                                         kMostCarriedMisfitPixels);
    if (check.why.empty() && sky && !(sky->rmsPixels <= kMostShapeMisfitPixels))
        check.why = common::text::Format("the previous plate's shape does not fit the stars of the clear sky: at the %d "
                                         "of its %d stars that lie %.0f pixels or more from the centre, out to column "
                                         "%.0f, a free fit lies %.2f pixels (rms) from the plate (at most %.2f)",
                                         sky->outerStars, sky->stars, sky->fromPixels, sky->farthestCol,
                                         sky->rmsPixels, kMostShapeMisfitPixels);
    for (const StarPair& p : PairFoundAndCatalogStars(ctx, ctx.catalogCount)) {
        const CatalogStar& c = ctx.catalog[static_cast<size_t>(p.catalogIndex)];
        const int q = (p.row < ctx.crow ? 0 : 2) + (p.col < ctx.ccol ? 0 : 1);
        ++check.pairs[q];
        if (std::hypot(c.x - p.x, c.y - p.y) < kAgreementPixels) ++check.agreeing[q];
    }
    const int least = LeastStarsForFit(plate.fitOrder, minStars);
    int agreeing = 0, spread = 0;
    for (int q = 0; q < 4; ++q) {
        agreeing += check.agreeing[q];
        if (check.agreeing[q] >= kSpreadAgreeing) ++spread;
    }
    for (int q = 0; q < 4 && check.why.empty(); ++q)
        if (check.pairs[q] >= kQuadrantPairs && 100 * check.agreeing[q] < kAgreeingPercent * check.pairs[q])
            check.why = common::text::Format("in the %s quarter of the image only %d of its %d paired stars lie within "
                                             "%.1f pixels of the plate's prediction",
                                             kQuadrantNames[q], check.agreeing[q], check.pairs[q], kAgreementPixels);
    if (check.why.empty() && agreeing < least)
        check.why = common::text::Format("only %d paired stars lie within %.1f pixels of the plate's prediction, "
                                         "fewer than the %d it needs",
                                         agreeing, kAgreementPixels, least);
    if (check.why.empty() && spread < 2)
        check.why = "the stars that agree with the plate lie in one quarter of the image alone";
    // Where the sky bears a polynomial out, the fit must have kept stars of its own: a quarter
    // left with the two that the refinement never drops was fitted from elsewhere. A plate that
    // keeps a shape fits four numbers over all its stars and needs none in any one quarter.
    int kept[4] = {0, 0, 0, 0};
    for (int s = 0; s < plate.nstars && s < CAL_MAX_STARS; ++s) {
        const CALstar& star = plate.stars[static_cast<size_t>(s)];
        ++kept[(star.row < plate.rowcen ? 0 : 2) + (star.col < plate.colcen ? 0 : 1)];
    }
    for (int q = 0; q < 4 && check.why.empty() && keptShape == nullptr; ++q)
        if (check.agreeing[q] >= kSpreadAgreeing && kept[q] < kKeptPerQuarter)
            check.why = common::text::Format("in the %s quarter of the image %d paired stars bear the plate out, but the "
                                             "fit kept only %d of its stars there",
                                             kQuadrantNames[q], check.agreeing[q], kept[q]);
    check.confirmed = check.why.empty();
    return check;
}

}  // namespace calibration
