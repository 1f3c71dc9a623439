#include "lib/calibration/plate_check.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <memory>
#include <numbers>
#include <optional>
#include <vector>

#include "lib/calibration/plate_fits.h"
#include "lib/calibration/star_catalog.h"
#include "lib/calibration/star_finding.h"
#include "lib/calibration/star_matching.h"
#include "common/cal/plate_model.h"
#include "common/text/format.h"

using common::cal::CAL_MAX_STARS;
using common::cal::CALrecord;
using common::cal::CALstar;

namespace calibration {
namespace {

const char* const kQuadrantNames[4] = {"upper left", "upper right", "lower left", "lower right"};

// How far, in pixels, the plate puts a star from where the catalog has it.
double PixelsOff(const CALrecord& plate, const CALstar& star) {
    double ra = 0.0, dec = 0.0;
    PixelToRADec(plate, star.col, star.row, ra, dec);
    return AngularDistance(ra, dec, star.ra / kDegPerRad, star.dec / kDegPerRad) * kDegPerRad * 60.0 /
           plate.plateScaleArcmin;
}

// The leverages of a least-squares polynomial of the plate's order over its stars (or over those
// that `counted` marks). Its leverage at a point is t^T (sum of t t^T over the stars)^-1 t, t the
// terms of the point (pixels normalised as the fit normalises them); the leverages at the stars
// add up to the number of terms, and a star's own leverage is the share of the fit at it that
// rests on that star alone.
class PolynomialLeverage {
public:
    explicit PolynomialLeverage(const CALrecord& plate, const std::vector<bool>* counted = nullptr)
        : plate_(plate), terms_(PlateTermCount(plate.fitOrder)), L_(std::fmax(plate.colcen, plate.rowcen)) {
        for (int s = 0; s < std::min(plate.nstars, CAL_MAX_STARS); ++s) {
            if (counted != nullptr && !(*counted)[static_cast<size_t>(s)]) continue;
            const CALstar& star = plate.stars[static_cast<size_t>(s)];
            double t[10];
            Terms(star.col, star.row, t);
            for (int i = 0; i < terms_; ++i)
                for (int j = 0; j < terms_; ++j) N_[i * 10 + j] += t[i] * t[j];
            ++stars_;
        }
    }
    int Terms() const { return terms_; }
    int Stars() const { return stars_; }
    double At(double col, double row) const { return std::fmax(0.0, WeightsOf(col, row).At(col, row)); }
    // The weights that the fit gives a star at a pixel: at a point, t^T N^-1 t_s, t the terms of
    // the point and t_s those of the star. At the star itself that is its leverage.
    class Weights {
    public:
        double At(double col, double row) const {
            double t[10];
            of_->Terms(col, row, t);
            double weight = 0.0;
            for (int i = 0; i < of_->terms_; ++i) weight += t[i] * z_[i];
            return weight;
        }

    private:
        friend class PolynomialLeverage;
        const PolynomialLeverage* of_ = nullptr;
        double z_[10] = {};  // N^-1 t_s
    };
    Weights WeightsOf(double col, double row) const {
        Weights star;
        star.of_ = this;
        double t[10], unused[10];
        Terms(col, row, t);
        common::cal::SolveNormalEquations(terms_, N_, t, t, star.z_, unused);
        return star;
    }

private:
    void Terms(double col, double row, double* t) const {
        common::cal::PlatePolynomialTerms((col - plate_.colcen) / L_, (plate_.rowcen - row) / L_, t);
    }
    const CALrecord& plate_;
    int terms_, stars_ = 0;
    double L_;
    double N_[100] = {};
};

// The gain of a least-squares polynomial of the plate's order over the stars that bear each other
// out. The fit follows a star that lies far out on its own, right or not, and carries it on past
// the star: a star whose centroid is off (cut by the edge of the frame or of a cloud, or paired by
// chance) bends it pixels wrong beyond it, with a small residual of its own. Leaving the star out
// moves the fit at a point by w times what the other stars miss it by (the fit of the others
// misses it by its residual over 1 - h, h its leverage), w the weight that the fit at the point
// gives the star; past the star w grows beyond h, the more the farther the fit reaches. A star
// holds the fit only where what the others say of it, carried so to every point of the frame, is
// within kMostStarInfluencePixels: a right star far out on its own that the others predict well
// covers its corner, one that the others miss by a pixel only where the fit does not reach past it.
// A star found against the cleared edge of the image covers nothing: its centroid lies up to three
// pixels short of the star, and a fit of the others that reaches no farther cannot tell.
FieldCover PolynomialCover(const CALrecord& plate) {
    FieldCover cover;
    const int stars = std::min(plate.nstars, CAL_MAX_STARS);
    const PolynomialLeverage all(plate);
    if (stars < all.Terms()) {
        cover.gain = INFINITY;
        return cover;
    }
    const int rows = static_cast<int>(std::lround(2.0 * plate.rowcen + 1.0));
    const int cols = static_cast<int>(std::lround(2.0 * plate.colcen + 1.0));
    // amongOthers: the stars borne out that the fit does not rest on far more than on the others
    // (leverage at most kHighLeverageTimes the mean, the regression's usual bound).
    std::vector<bool> borne(static_cast<size_t>(stars), true), amongOthers(static_cast<size_t>(stars), true);
    int lone = 0;
    for (int s = 0; s < stars && plate.plateScaleArcmin > 0.0; ++s) {
        const CALstar& star = plate.stars[static_cast<size_t>(s)];
        if (!CentroidWindowCutByTheEdge(rows, cols, star.row, star.col)) {
            const PolynomialLeverage::Weights weights = all.WeightsOf(star.col, star.row);
            const double h = weights.At(star.col, star.row);
            double reach = h;
            ForEachFramePoint(plate.colcen, plate.rowcen,
                              [&](double col, double row) { reach = std::fmax(reach, std::fabs(weights.At(col, row))); });
            const double othersMiss = h < 1.0 ? PixelsOff(plate, star) / (1.0 - h) : INFINITY;
            if (reach * othersMiss <= kMostStarInfluencePixels) {
                if (h > kHighLeverageTimes * all.Terms() / stars) {
                    amongOthers[static_cast<size_t>(s)] = false;
                    ++lone;
                }
                continue;
            }
        }
        borne[static_cast<size_t>(s)] = amongOthers[static_cast<size_t>(s)] = false;
        ++cover.notBorneOut;
    }
    const PolynomialLeverage leverage(plate, &borne);
    if (leverage.Stars() < leverage.Terms()) {
        cover.gain = INFINITY;
        return cover;
    }
    ForEachFramePoint(plate.colcen, plate.rowcen, [&](double col, double row) {
        const double gain = std::sqrt(leverage.At(col, row) * leverage.Stars() / leverage.Terms());
        if (!(gain <= cover.gain)) cover = {gain, col, row, cover.notBorneOut};
    });
    // Stars far out on their own carry the cover on past the others, but not over a part of the
    // frame that the others leave bare.
    cover.lone = lone;
    if (lone > 0) {
        const PolynomialLeverage others(plate, &amongOthers);
        if (others.Stars() < others.Terms()) {
            cover.othersGain = INFINITY;
        } else {
            ForEachFramePoint(plate.colcen, plate.rowcen, [&](double col, double row) {
                const double gain = std::sqrt(others.At(col, row) * others.Stars() / others.Terms());
                if (!(gain <= cover.othersGain)) cover.othersGain = gain, cover.othersCol = col, cover.othersRow = row;
            });
        }
    }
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
    double rmsPixels = 0.0;     // the plate's distance from the free fit at the outer stars, rms
    double allowed = 0.0;       // the same in units of what a right shape may lie from it there, rms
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
        if (CentroidWindowCutByTheEdge(ctx, p.row, p.col)) continue;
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
    // At each star, where the star lies from the free fit and where the plate does, in pixels
    // along the sky. The free fit at a star rests partly on that star itself, by its leverage h:
    // at a star far out on its own (h near 1) it follows the star, right or not. What the other
    // stars say of the lens there is the fit without the star, which lies h / (1 - h) times the
    // star's residual beyond the fit, the other way, and is that much less sure there:
    // sigma^2 h / (1 - h), sigma^2 the fit's mean squared residual per star.
    const PolynomialLeverage leverage(*sky);
    const double pixelsPerRad = kDegPerRad * 60.0 / plate.plateScaleArcmin;
    struct AtStar {
        double out, starX, starY, plateX, plateY, leverage;
    };
    std::vector<AtStar> at;
    double residual2 = 0.0;
    for (int k = 0; k < sky->nstars; ++k) {
        const CALstar& star = sky->stars[static_cast<size_t>(k)];
        double raFree = 0.0, decFree = 0.0, ra = 0.0, dec = 0.0;
        PixelToRADec(*sky, star.col, star.row, raFree, decFree);
        PixelToRADec(plate, star.col, star.row, ra, dec);
        auto along = [&](double toRa, double toDec, double& x, double& y) {
            x = std::remainder(toRa - raFree, 2.0 * std::numbers::pi) * std::cos(decFree) * pixelsPerRad;
            y = (toDec - decFree) * pixelsPerRad;
        };
        AtStar a{std::hypot(star.col - plate.colcen, star.row - plate.rowcen), 0, 0, 0, 0,
                 leverage.At(star.col, star.row)};
        along(star.ra / kDegPerRad, star.dec / kDegPerRad, a.starX, a.starY);
        along(ra, dec, a.plateX, a.plateY);
        residual2 += a.starX * a.starX + a.starY * a.starY;
        at.push_back(a);
    }
    const double sigma2 = residual2 / std::max(1, sky->nstars - leverage.Terms());
    // At the outer stars, which show the shape most, the kept shape must lie as near what the
    // other stars say as a right shape does: within kMostShapeMisfitPixels where they are sure
    // of the lens, and within their own uncertainty more where they are not. The outer quarter,
    // so that a star that the edge of a cloud half hid, which bends the free fit where it lies,
    // does not decide alone.
    std::sort(at.begin(), at.end(), [](const AtStar& a, const AtStar& b) { return a.out < b.out; });
    const size_t outer = at.size() - at.size() / kOuterShare;
    double sum2 = 0.0, allowed2 = 0.0;
    for (size_t k = outer; k < at.size(); ++k) {
        const AtStar& a = at[k];
        const double beyond = a.leverage < 1.0 ? a.leverage / (1.0 - a.leverage) : INFINITY;
        if (!std::isfinite(beyond)) continue;  // the star alone fixes the fit there: it tells nothing
        const double x = a.plateX + beyond * a.starX, y = a.plateY + beyond * a.starY;
        sum2 += x * x + y * y;
        allowed2 += (x * x + y * y) / (kMostShapeMisfitPixels * kMostShapeMisfitPixels + sigma2 * beyond);
    }
    judged.outerStars = static_cast<int>(at.size() - outer);
    judged.fromPixels = outer < at.size() ? at[outer].out : 0.0;
    judged.rmsPixels = judged.outerStars > 0 ? std::sqrt(sum2 / judged.outerStars) : INFINITY;
    judged.allowed = judged.outerStars > 0 ? std::sqrt(allowed2 / judged.outerStars) : INFINITY;
    return judged;
}

}  // namespace

int StarsThePlateMisses(const CALrecord& plate, const CALrecord& better) {
    int missed = 0;
    for (int s = 0; s < std::min(better.nstars, CAL_MAX_STARS) && plate.plateScaleArcmin > 0.0; ++s) {
        const CALstar& star = better.stars[static_cast<size_t>(s)];
        if (PixelsOff(better, star) < kAgreementPixels && !(PixelsOff(plate, star) <= kAgreementPixels)) ++missed;
    }
    return missed;
}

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
    if (!(check.cover.gain <= kMostUncertaintyGain))
        check.why = common::text::Format("the stars do not cover the field: near column %.0f, row %.0f the fit rests "
                                         "on none of its stars (it is %.1f times less sure there than at its stars, "
                                         "at most %.1f)%s",
                                         check.cover.col, check.cover.row, check.cover.gain, kMostUncertaintyGain,
                                         check.cover.notBorneOut > 0
                                             ? common::text::Format(", leaving out %d that the others do not bear out or "
                                                                    "the image's edge cut",
                                                                    check.cover.notBorneOut)
                                                   .c_str()
                                             : "");
    else if (!check.cover.Covered())
        check.why = common::text::Format("the stars do not cover the field: near column %.0f, row %.0f the fit rests "
                                         "on %d stars far out on their own alone (without them it is %.1f times less "
                                         "sure there than at its stars, at most %.1f)",
                                         check.cover.othersCol, check.cover.othersRow, check.cover.lone,
                                         check.cover.othersGain, kMostGainOfTheOthers);
    const double misfit = plate.plateScaleArcmin > 0.0 ? plate.meanOC / plate.plateScaleArcmin : INFINITY;
    if (check.why.empty() && keptShape != nullptr && !(misfit * check.cover.gain <= kMostCarriedMisfitPixels)) {
        check.shapeMisfit = true;
        check.why = common::text::Format("the previous plate's shape does not fit the stars: their mean O-C of %.2f "
                                         "pixels grows to %.2f pixels near column %.0f, row %.0f, where the plate "
                                         "rests on none of them (at most %.1f)",
                                         misfit, misfit * check.cover.gain, check.cover.col, check.cover.row,
                                         kMostCarriedMisfitPixels);
    }
    if (check.why.empty() && sky && !(sky->allowed <= 1.0)) {
        check.shapeMisfit = true;
        check.why = common::text::Format("the previous plate's shape does not fit the stars of the clear sky: at the %d "
                                         "of its %d stars that lie %.0f pixels or more from the centre, out to column "
                                         "%.0f, a free fit of the other stars lies %.2f pixels (rms) from the plate, "
                                         "%.1f times as far as a right shape may (%.2f pixels where the fit is sure, "
                                         "more where it rests on few stars)",
                                         sky->outerStars, sky->stars, sky->fromPixels, sky->farthestCol,
                                         sky->rmsPixels, sky->allowed, kMostShapeMisfitPixels);
    }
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
