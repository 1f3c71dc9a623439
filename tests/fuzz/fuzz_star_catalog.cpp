// The calibration programs' star catalog as a person or another program may have written it:
// every line is a star of the field or skipped, and what is read is at most the table's
// capacity, brightest first, none fainter than the limit it ended with. The input is read as it
// stands and repeated past the table's capacity, so that the limit's lowering runs as well.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "lib/calibration/cal_context.h"
#include "lib/calibration/star_catalog.h"
#include "fuzz_file.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// One context for the run (its images are large); the cone about (1 rad, 0.3 rad), 1 rad wide,
// takes a good part of the sky.
calibration::CalContext& Context() {
    static std::unique_ptr<calibration::CalContext> ctx = [] {
        auto made = std::make_unique<calibration::CalContext>();
        made->camera.spectralB = 0.1, made->camera.spectralV = 0.5;
        made->camera.spectralR = 0.3, made->camera.spectralI = 0.1;
        calibration::Catalog_Sky_Cone(*made, 1.0, 1.0, 0.3);
        made->catalogPath = fuzz::Inputs().Write("STARS8TH_VBVRI.txt", "");
        return made;
    }();
    return *ctx;
}

void ReadAndCheck(const std::string& text) {
    calibration::CalContext& ctx = Context();
    fuzz::Inputs().Write("STARS8TH_VBVRI.txt", text);
    const int n = calibration::Read_Star_Catalog(ctx);
    if (n < 0 || n >= calibration::kMaxCatalogStars || n != ctx.catalogCount) std::abort();
    if (!(ctx.magnitudeLimit <= 10.0)) std::abort();
    for (int k = 0; k < n; ++k) {
        const calibration::CatalogStar& star = ctx.catalog[static_cast<size_t>(k)];
        if (!(star.passbandMag <= ctx.magnitudeLimit)) std::abort();
        if (k > 0 && star.passbandMag < ctx.catalog[static_cast<size_t>(k) - 1].passbandMag) std::abort();
        if (!(star.ra >= 0.0 && star.ra < 2.0 * kPi) || !(std::fabs(star.dec) <= kPi / 2.0)) std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::AsItStandsAndRepeated(data, size, calibration::kMaxCatalogStars + 1, ReadAndCheck);
    return 0;
}
