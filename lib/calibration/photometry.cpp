/*
 * Sums each found star's raw and background pixels over a disc about its peak to get its flux and
 * log intensity. It then sets the photometric constants from the pairs: a median magnitude limit,
 * a mean zero point A with slope B fixed, and a flux constant C, with D taken from the camera
 * gamma.
 */
#include <cmath>

#include "lib/calibration/star_catalog.h"
#include "lib/calibration/star_matching.h"

namespace calibration {

void Star_Aperture_Photometry(CalContext& ctx) {
    // Photometry works on copies of the star and background images as they stand at this call.
    ctx.starCopy = ctx.star;
    ctx.backgroundCopy = ctx.background;
    for (int k = 0; k < ctx.foundCount; ++k) {
        FoundStar& f = ctx.found[static_cast<size_t>(k)];
        const int r = f.peakRow, c = f.peakCol, rho = f.radius;
        // Keeps pixels with squared distance below rho^2 + rho, about a radius of rho + 0.5. For
        // rho = 2 the limit is 6, which takes distances squared 0, 1, 2, 4 and 5 but not 8.
        const int limit = rho * (rho + 1);
        double raw = 0.0, bg = 0.0;
        for (int i = r - rho; i <= r + rho; ++i)
            for (int j = c - rho; j <= c + rho; ++j) {
                if ((i - r) * (i - r) + (j - c) * (j - c) >= limit) continue;
                if (i < 0 || j < 0 || i >= ctx.rows || j >= ctx.cols) continue;
                raw += ctx.starCopy[CalContext::At(i, j)];
                bg += ctx.backgroundCopy[CalContext::At(i, j)];
            }
        // A flux that is not positive becomes 1, so logInt is 0 and fails the logInt > 0.5 tests
        // below.
        f.flux = raw - bg > 0.0 ? raw - bg : 1.0;
        f.logInt = std::log10(f.flux);
        f.rawSum = raw;
    }
}

void Photometry_Fit(CalContext& ctx, int nPairs) {
    PhotometricConstants& ph = ctx.phot;
    int histogram[200] = {};
    for (int i = 0; i < nPairs; ++i) {
        double v = 10.0 * ctx.pairs[static_cast<size_t>(i)].V;
        // Bins of 0.1 magnitude, clamped to 0..199; a non-finite V goes to the last bin.
        int bin = std::isfinite(v) ? static_cast<int>(std::fmax(0.0, std::fmin(199.0, std::trunc(v)))) : 199;
        ++histogram[bin];
    }
    ph.magnitudeLimit = 19.9;
    int running = 0;
    // The first bin where the running count passes half gives the median V, rounded down to 0.1.
    // With 5 pairs, that is the bin of the third brightest. With no pairs, the limit stays at
    // 19.9.
    for (int bin = 0; bin < 200; ++bin) {
        running += histogram[bin];
        if (running > nPairs / 2) {
            ph.magnitudeLimit = bin / 10.0;
            break;
        }
    }
    const double k = ctx.camera.vignettingCoef;
    for (int i = 0; i < nPairs; ++i) {
        StarPair& p = ctx.pairs[static_cast<size_t>(i)];
        p.logFlux = std::log10(PassbandFlux(ctx.camera, p.V + p.BV, p.V, p.R, p.I));
        double R = std::sqrt(p.x * p.x + p.y * p.y);
        // Vignetting follows cos^4 of the off-axis angle R * k, taken in degrees and converted to
        // radians; logVig is at most 0.
        p.logVig = std::log10(std::pow(std::cos(R * k / kDegPerRad), 4));
    }
    ph.B = -2.5;
    double sumA = 0.0;
    int nA = 0;
    for (int i = 0; i < nPairs; ++i) {
        const StarPair& p = ctx.pairs[static_cast<size_t>(i)];
        // A averages, over bright, unsaturated-looking pairs within both limits, the zero point
        // that makes V = A - 2.5 (logInt - logVig). The result is 0 when no pair qualifies.
        if (p.logInt > 0.5 && p.V < ph.magnitudeLimit && p.BV < ph.colourLimit) {
            sumA += p.V + 2.5 * (p.logInt - p.logVig);
            ++nA;
        }
    }
    ph.A = nA > 0 ? sumA / nA : 0.0;
    ph.D = ctx.camera.gamma;
    double sumC = 0.0;
    int nC = 0;
    for (int i = 0; i < nPairs; ++i) {
        const StarPair& p = ctx.pairs[static_cast<size_t>(i)];
        if (p.logInt > 0.5 && p.V < ph.magnitudeLimit) {
            // C averages the passband log flux less D times the vignetting-corrected log
            // intensity, shifted by a fixed log constant; it is 0 when no pair qualifies.
            sumC += p.logFlux - ph.D * (p.logInt - p.logVig);
            ++nC;
        }
    }
    ph.C = nC > 0 ? sumC / nC - std::log10(3.67e-11) : 0.0;
}

}  // namespace calibration
