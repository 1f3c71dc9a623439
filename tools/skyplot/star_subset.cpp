#include "tools/skyplot/star_subset.h"

#include <algorithm>
#include <cstdio>

#include "common/heap_sort.h"
#include "common/text_lines.h"
#include "platform/os/fatal.h"

namespace skyplot {

StarSubset CatalogStarsSubsetVmag(const std::string& catalogPath, double centreRA, double centreDec, double extent,
                                  double magnitudeLimit) {
    common::TextLineReader reader;
    if (!reader.Open(catalogPath)) {
        os::FatalExit(common::Format(" Could not open star catalog file %s for reading \n", catalogPath.c_str()), 1, 0.0);
    }
    std::printf("\n Reading Star Catalog %s\n", catalogPath.c_str());
    std::fflush(stdout);
    double limit = magnitudeLimit;
    std::vector<CatalogStar> kept;
    for (std::string line; reader.ReadLine(line);) {
        double ra = 0, dec = 0, v = 0, b = 0, r = 0, i = 0;
        if (std::sscanf(line.c_str(), "%lf %lf %lf %lf %lf %lf", &ra, &dec, &v, &b, &r, &i) != 6) continue;
        const CatalogStar star{ra / kDegreesPerRadian, dec / kDegreesPerRadian, v};
        if (!(v <= limit) || star.dec < centreDec - extent || star.dec > centreDec + extent) continue;
        if (!(AngularSeparation(star.ra, star.dec, centreRA, centreDec) < extent)) continue;
        kept.push_back(star);
        while (kept.size() >= kStarSubsetCapacity) {
            limit -= 0.01;
            std::erase_if(kept, [&](const CatalogStar& s) { return s.V > limit; });
        }
    }
    std::printf("\n V-mag limit to be displayed = %f using %d stars\n", limit, static_cast<int>(kept.size()));
    std::fflush(stdout);

    StarSubset subset;
    subset.limit = limit;
    std::vector<double> keys;
    for (const CatalogStar& s : kept) keys.push_back(s.V);
    std::vector<int> index(kept.size());
    for (size_t k = 0; k < index.size(); ++k) index[k] = static_cast<int>(k);
    HeapSortIndex(static_cast<int>(index.size()), index.data(), keys.data());
    for (int k : index) subset.stars.push_back(kept[static_cast<size_t>(k)]);
    return subset;
}

}  // namespace skyplot
