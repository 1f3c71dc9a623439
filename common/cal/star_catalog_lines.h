#pragma once
// The lines of the star catalog STARS8TH_VBVRI.txt, as the calibration programs and the chart
// tool both read them, and the lowering of the magnitude limit that keeps a field's stars below
// a table's capacity.
//
// One star per line, six numbers separated by blanks: RA (degrees), Dec (degrees), V, B-V, R, I.
// A line is taken only when all six scan, are finite, the RA lies within one turn of 0..360
// (it is brought into [0, 360)), the declination within +-90 and the magnitudes and colour index
// within what a star can show (below). Anything else is a damaged line, skipped and counted by
// the reader: a magnitude of -1000 or -inf would otherwise sort before every real star and keep
// the limit falling for ever, and an RA of 1e300 would put a star at a place no catalog gave it.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <string>
#include <vector>

namespace common::cal {

// Brighter than the Sun; and fainter room for the 99.99 that catalogs write for a band not measured.
constexpr double kBrightestCatalogMagnitude = -30.0;
constexpr double kFaintestCatalogMagnitude = 100.0;

struct StarCatalogLine {
    double ra = 0.0, dec = 0.0;            // degrees, RA in [0, 360)
    double V = 0.0, BV = 0.0, R = 0.0, I = 0.0;
};

enum class StarCatalogLineKind {
    Blank,    // nothing but blanks: passed over
    Star,     // a usable star
    Damaged,  // not six numbers, or a number out of range: skipped and counted
};

StarCatalogLineKind ParseStarCatalogLine(const std::string& line, StarCatalogLine& star);

// Prints the count of damaged lines skipped (nothing when there were none).
void PrintSkippedStarCatalogLines(int skipped);

// Once a table holds `capacity` stars: lowers the limit in steps of 0.01 and drops the stars
// fainter than it, until fewer than `capacity` remain; returns the lowered limit. The limit is
// stepped down to just below the faintest star held and the table compacted once per round,
// which leaves what compacting at every step would, in as many steps as the stars' magnitudes
// need; a limit more than 1000 magnitudes above the faintest star (a typed limit of 1e300, or
// inf) starts from that star, so no round takes more than 100000 steps.
template <typename Star, typename MagnitudeOf>
double LowerMagnitudeLimit(std::vector<Star>& stars, double limit, std::size_t capacity, MagnitudeOf magnitudeOf) {
    while (stars.size() >= capacity && !stars.empty()) {
        double faintest = -std::numeric_limits<double>::infinity();
        for (const Star& s : stars) faintest = std::max(faintest, magnitudeOf(s));
        if (!std::isfinite(faintest)) {  // no star can stay below such a limit
            stars.clear();
            break;
        }
        if (!(limit - faintest <= 1000.0)) limit = faintest;
        while (limit >= faintest) limit -= 0.01;
        std::erase_if(stars, [&](const Star& s) { return !(magnitudeOf(s) <= limit); });
    }
    return limit;
}

}  // namespace common::cal
