// The star catalog as SkyPlot reads it for one chart: every line is a star of the chart or
// skipped, and the subset is at most the chart's capacity, brightest first, none fainter than
// the limit it ended with nor outside the chart. The input is read as it stands and repeated
// past the capacity, so that the limit's lowering runs as well.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz_file.h"
#include "tools/skyplot/gnomic_plot.h"
#include "tools/skyplot/star_subset.h"

namespace {

// A chart of 60 degrees' extent about RA 1 rad, Dec 0.5 rad, to magnitude 8.
constexpr double kCentreRA = 1.0, kCentreDec = 0.5, kExtent = 60.0 / skyplot::kDegreesPerRadian, kLimit = 8.0;

void ReadAndCheck(const std::string& text) {
    const std::string path = fuzz::Inputs().Write(skyplot::kStarCatalogFile, text);
    const skyplot::StarSubset subset = skyplot::CatalogStarsSubsetVmag(path, kCentreRA, kCentreDec, kExtent, kLimit);
    if (subset.stars.size() >= skyplot::kStarSubsetCapacity || !(subset.limit <= kLimit)) std::abort();
    for (size_t k = 0; k < subset.stars.size(); ++k) {
        const skyplot::CatalogStar& star = subset.stars[k];
        if (!(star.V <= subset.limit)) std::abort();
        if (k > 0 && star.V < subset.stars[k - 1].V) std::abort();
        if (!(skyplot::AngularSeparation(star.ra, star.dec, kCentreRA, kCentreDec) < kExtent)) std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::AsItStandsAndRepeated(data, size, skyplot::kStarSubsetCapacity + 1, ReadAndCheck);
    return 0;
}
