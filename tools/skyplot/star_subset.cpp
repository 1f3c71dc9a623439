/*
 * Selects one chart's catalogue stars. Each line is parsed: blank lines are skipped and damaged
 * ones counted. Each star is converted to radians and kept when it is no fainter than the limit
 * and lies within extent of the centre. Reaching kStarSubsetCapacity lowers the limit through
 * LowerMagnitudeLimit, and the following lines are tested against that lowered limit. The kept
 * stars are finally ordered by V with an index heap sort.
 */
#include "tools/skyplot/star_subset.h"

#include <cstdio>

#include "common/numeric/heap_sort.h"
#include "common/cal/star_catalog_lines.h"
#include "common/text/text_lines.h"
#include "base/fatal.h"
#include "base/console.h"
#include "common/text/format.h"

namespace skyplot {

StarSubset CatalogStarsSubsetVmag(const std::string& catalogPath, double centreRA, double centreDec, double extent,
                                  double magnitudeLimit) {
    common::text::TextLineReader reader;
    if (!reader.Open(catalogPath)) {
        os::FatalExit(common::text::Format(" Could not open star catalog file %s for reading \n", catalogPath.c_str()), 1, 0.0);
    }
    os::ConsoleWrite(common::text::Format("\n Reading Star Catalog %s\n", catalogPath.c_str()));
    double limit = magnitudeLimit;
    std::vector<CatalogStar> kept;
    int skipped = 0;
    for (std::string line; reader.ReadLine(line);) {
        common::cal::StarCatalogLine entry;
        switch (common::cal::ParseStarCatalogLine(line, entry)) {
        case common::cal::StarCatalogLineKind::Blank: continue;
        case common::cal::StarCatalogLineKind::Damaged: ++skipped; continue;
        case common::cal::StarCatalogLineKind::Star: break;
        }
        const CatalogStar star{entry.ra / kDegreesPerRadian, entry.dec / kDegreesPerRadian, entry.V};
        // Stars outside the Dec band centreDec ± extent cannot lie within extent of the centre, so
        // they are dropped before the separation is computed.
        if (!(star.V <= limit) || star.dec < centreDec - extent || star.dec > centreDec + extent) continue;
        if (!(AngularSeparation(star.ra, star.dec, centreRA, centreDec) < extent)) continue;
        kept.push_back(star);
        // The limit is lowered in the middle of reading, so every later line is held to the new
        // limit, not to magnitudeLimit.
        if (kept.size() >= kStarSubsetCapacity)
            limit = common::cal::LowerMagnitudeLimit(kept, limit, kStarSubsetCapacity, [](const CatalogStar& s) { return s.V; });
    }
    common::cal::PrintSkippedStarCatalogLines(skipped);
    os::ConsoleWrite(
        common::text::Format("\n V-mag limit to be displayed = %f using %d stars\n", limit, static_cast<int>(kept.size())));

    StarSubset subset;
    subset.limit = limit;
    std::vector<double> keys;
    for (const CatalogStar& s : kept) keys.push_back(s.V);
    std::vector<int> index(kept.size());
    for (size_t k = 0; k < index.size(); ++k) index[k] = static_cast<int>(k);
    // HeapSortIndex orders the indices by ascending V, so brighter stars come first.
    common::numeric::HeapSortIndex(static_cast<int>(index.size()), index.data(), keys.data());
    for (int k : index) subset.stars.push_back(kept[static_cast<size_t>(k)]);
    return subset;
}

}  // namespace skyplot
