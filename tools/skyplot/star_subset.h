#pragma once
// The catalogue stars of one chart: those of STARS8TH_VBVRI.txt ("RA Dec V B-V R I", degrees)
// within the chart's extent and magnitude limit, brightest first. At most 3000: when the
// subset reaches 3000, the limit is lowered by 0.01 and the stars fainter than it dropped,
// until fewer remain; reading goes on with the lowered limit. Lines that do not hold six finite
// numbers within a star's range are skipped and counted (common/cal/star_catalog_lines.h).
#include <string>
#include <vector>

#include "tools/skyplot/gnomic_plot.h"

namespace skyplot {

constexpr size_t kStarSubsetCapacity = 3000;
constexpr const char* kStarCatalogFile = "STARS8TH_VBVRI.txt";

struct StarSubset {
    std::vector<CatalogStar> stars;  // sorted by V, brightest first
    double limit = 0.0;              // the limit in the end
};

// Reads the catalogue (a file that cannot be opened ends the program at once, exit code 1) and
// prints the reading and limit lines.
StarSubset CatalogStarsSubsetVmag(const std::string& catalogPath, double centreRA, double centreDec, double extent,
                                  double magnitudeLimit);

}  // namespace skyplot
