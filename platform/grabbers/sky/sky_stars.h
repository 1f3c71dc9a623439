#pragma once
// The stars of the simulated sky: every cell of 5 x 5 degrees of the sphere holds stars drawn
// from the sky's seed and the cell alone, so that the renderer and the catalog writer see the
// same stars wherever they look.
//
// Each star has a V magnitude (the sky's drawing magnitude), a B-V colour drawn per star from
// -0.2 to 1.6 (so that some lie beyond the calibration programs' colour limit of 1.2) and R and I
// from V and B-V by a fixed rule: R = V - 0.55 (B-V), I = V - 1.1 (B-V).
#include <cstdint>
#include <string>
#include <vector>

namespace grabbers::sky {

constexpr double kSkyCellDeg = 5.0;
constexpr int kSkyBands = 36;          // declination bands of a cell, from -90
constexpr int kSkyCellsAround = 72;    // cells of RA in a band

struct SkyCellStar {
    double raDeg = 0.0, decDeg = 0.0;
    double V = 0.0, BV = 0.0, R = 0.0, I = 0.0;
};

// The stars of cell (band, cell) for a seed and a star density (per square degree).
std::vector<SkyCellStar> SkyCellStars(uint64_t seed, int band, int cell, double starDensity);

// Writes every star of the sky as STARS8TH_VBVRI.txt text ("RA Dec V B-V R I" per line, CR LF)
// to path. False with the reason in *error when it cannot.
bool WriteSkyCatalog(const std::string& path, uint64_t seed, double starDensity, std::string* error);

}  // namespace grabbers::sky
