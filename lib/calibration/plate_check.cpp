#include "lib/calibration/plate_check.h"

#include <algorithm>
#include <cmath>

#include "lib/calibration/star_catalog.h"
#include "lib/calibration/star_matching.h"
#include "common/text/format.h"

using common::cal::CAL_MAX_STARS;
using common::cal::CALrecord;
using common::cal::CALstar;

namespace calibration {
namespace {

const char* const kQuadrantNames[4] = {"upper left", "upper right", "lower left", "lower right"};

}  // namespace

int LeastStarsForFit(int fitOrder, int minStars) {
    const int terms = fitOrder == 1 ? 3 : fitOrder == 2 ? 6 : 10;
    return std::max(minStars, kStarsPerTerm * terms);
}

PlateCheck CheckPlateOverTheField(CalContext& ctx, CALrecord& plate, int minStars) {
    ctx.plate.raCenter = plate.raCenterRad;
    ctx.plate.decCenter = plate.decCenterRad;
    Project_Catalog_Plate(ctx, plate);
    PlateCheck check;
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
    // Where the sky bears the plate out, the fit must have kept stars of its own: a quarter left
    // with the two that the refinement never drops was fitted from elsewhere.
    int kept[4] = {0, 0, 0, 0};
    for (int s = 0; s < plate.nstars && s < CAL_MAX_STARS; ++s) {
        const CALstar& star = plate.stars[static_cast<size_t>(s)];
        ++kept[(star.row < plate.rowcen ? 0 : 2) + (star.col < plate.colcen ? 0 : 1)];
    }
    for (int q = 0; q < 4 && check.why.empty(); ++q)
        if (check.agreeing[q] >= kSpreadAgreeing && kept[q] < kKeptPerQuarter)
            check.why = common::text::Format("in the %s quarter of the image %d paired stars bear the plate out, but the "
                                             "fit kept only %d of its stars there",
                                             kQuadrantNames[q], check.agreeing[q], kept[q]);
    check.confirmed = check.why.empty();
    return check;
}

}  // namespace calibration
