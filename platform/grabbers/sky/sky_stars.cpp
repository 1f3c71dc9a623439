/*
 * Generates the simulated sky's stars cell by cell and writes them all out as one text catalog.
 * Each cell's stars come from generators keyed only by the seed and the cell. SkyCellStars
 * therefore returns the same stars for the same arguments in any call order, and WriteSkyCatalog
 * walks every band and cell through it.
 */
#include "platform/grabbers/sky/sky_stars.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "platform/grabbers/sky/sky_random.h"

namespace grabbers::sky {
namespace {
constexpr double kDeg = 3.14159265358979323846 / 180.0;
}

std::vector<SkyCellStar> SkyCellStars(uint64_t seed, int band, int cell, double starDensity) {
    std::vector<SkyCellStar> stars;
    // Band b spans declinations b * 5 - 90 to five degrees more: band 0 is -90..-85 and band 35 is
    // 85..90.
    const double d1 = band * kSkyCellDeg - 90.0, d2 = d1 + kSkyCellDeg;
    // band * 1000 + cell is distinct for every cell, since cell stays below 72.
    SkyRandom rng(SkyKey(seed, static_cast<uint64_t>(band) * 1000 + cell, 0x73746172ULL));
    // The cell's area in square degrees is its 5 degrees of RA times the difference of the sines,
    // in radians turned back to degrees. For Dec 0..5 that is 5 * 0.08716 / 0.017453, about 24.97.
    double area = kSkyCellDeg * (std::sin(d2 * kDeg) - std::sin(d1 * kDeg)) / kDeg;
    // Adding a uniform before truncating makes the mean count equal density times area. For 0.2 *
    // 24.97 = 4.99, the cell gets 5 stars when the draw is at least 0.01, else 4.
    int count = static_cast<int>(starDensity * area + rng.Uniform());
    // Colours come from a generator of their own, so that the positions and magnitudes stay
    // those the sky has always drawn.
    SkyRandom colours(SkyKey(seed, static_cast<uint64_t>(band) * 1000 + cell, 0x636F6C6FULL));
    for (int s = 0; s < count; ++s) {
        SkyCellStar star;
        star.raDeg = (cell + rng.Uniform()) * kSkyCellDeg;
        // Drawing sin(Dec) uniformly spreads the stars evenly over the cell's area instead of
        // crowding them toward the pole side.
        star.decDeg = std::asin(rng.Uniform(std::sin(d1 * kDeg), std::sin(d2 * kDeg))) / kDeg;
        double u = 1.0 - rng.Uniform();
        // Because u lies in (0, 1], V = 6.5 + 2 log10 u is never fainter than 6.5. u = 0.01 gives
        // V = 2.5, and V is clamped at -1.
        star.V = std::max(-1.0, 6.5 + std::log10(u) / 0.5);
        star.BV = colours.Uniform(-0.2, 1.6);
        star.R = star.V - 0.55 * star.BV;
        star.I = star.V - 1.1 * star.BV;
        stars.push_back(star);
    }
    return stars;
}

bool WriteSkyCatalog(const std::string& path, uint64_t seed, double starDensity, std::string* error) {
    // The catalog is written to path.part and renamed only once it is complete, so a reader of
    // path does not find half a catalog. A failed write removes the part file.
    std::string temporary = path + ".part";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (!out) {
            if (error) *error = "cannot create " + temporary;
            return false;
        }
        char line[160];
        for (int band = 0; band < kSkyBands; ++band)
            for (int cell = 0; cell < kSkyCellsAround; ++cell)
                for (const SkyCellStar& s : SkyCellStars(seed, band, cell, starDensity)) {
                    std::snprintf(line, sizeof line, "%.6f %.6f %.3f %.3f %.3f %.3f\r\n", s.raDeg, s.decDeg, s.V,
                                  s.BV, s.R, s.I);
                    out << line;
                }
        // Closing flushes the buffer, so write errors are only known after it.
        out.close();
        if (!out) {
            if (error) *error = "cannot write " + temporary;
            std::error_code ignored;
            std::filesystem::remove(temporary, ignored);
            return false;
        }
    }
    std::error_code ec;
    std::filesystem::rename(temporary, path, ec);
    if (ec) {
        if (error) *error = "cannot rename " + temporary + " to " + path + ": " + ec.message();
        return false;
    }
    return true;
}

}  // namespace grabbers::sky
