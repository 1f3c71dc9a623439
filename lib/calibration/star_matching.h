#pragma once
// Between the found and the catalog stars and the fits: aperture photometry of the found stars,
// the automatic pairing, the photometric fits, the loading of the pairs into a CALrecord, and the
// automatic calibration driver of platetweak.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "lib/calibration/cal_context.h"
#include "common/ff/ff_compression.h"

namespace calibration {

// logInt, flux and raw aperture sum of every filled found-star slot.
void Star_Aperture_Photometry(CalContext& ctx);

// The photometric constants over the first nPairs pairs, and each pair's logVig and logFlux.
void Photometry_Fit(CalContext& ctx, int nPairs);

// Copies the pairs (at most CAL_MAX_STARS) and the plate state into the record.
void Load_Cal_Stars(CalContext& ctx, common::cal::CALrecord& cal);

// Pairs the brightest found stars with the brightest catalog stars by their centred positions
// (squared distance below 12 pixels); fills the pair table and returns its count.
int Auto_Match_Stars(CalContext& ctx, int catalogCount);
// The same pairing, returned without touching the context's pair table.
std::vector<StarPair> PairFoundAndCatalogStars(const CalContext& ctx, int catalogCount);

// The result codes of Auto_Calibrate.
constexpr int kAutoCalOk = 0;
constexpr int kAutoCalTooFewPairs = -2;  // too few pairs, or the cubic fit failed
constexpr int kAutoCalTooFewStars = -3;  // too few stars after the first fit
constexpr int kAutoCalNotConfirmed = -4;  // the fit does not hold over the field (plate_check.h)

// One automatic calibration of an FF file (already read into ff) starting from the working
// record: match, cubic fit, refinement while at least minStars stay (and never fewer than
// LeastStarsForFit), then the check of the result against every star it pairs over the field
// (plate_check.h). When the survivors do not cover the field and a lens is given (the camera's
// previous plate), the pairs are fitted again keeping the lens's shape (Calibrate_KeepingShape)
// and that plate is checked instead, also against the stars it pairs out to the edge of the clear
// part (a lens whose shape changed must not pass with the previous shape). The working record
// ends as the last fit with at least that many stars. Log lines go to log (when given), and what
// the plate came to, to `came` (when given).
struct AutoCalibration {
    bool keptShape = false;     // the plate keeps the lens's shape: the stars did not cover the field
    bool shapeMisfit = false;   // and the stars refused that shape (plate_check.h)
};
int Auto_Calibrate(CalContext& ctx, const common::ff::FFcompressionState& ff, common::cal::CALrecord& working,
                   int minStars, std::FILE* log, const common::cal::CALrecord* lens = nullptr,
                   AutoCalibration* came = nullptr);

// The plate state taken from a record, as the automatic calibration and the nudge start it:
// scale, roll, centre, FOV, site and frame rate; offsets 0; colour limit 1.2.
void PlateStateFromRecord(CalContext& ctx, const common::cal::CALrecord& cal);

}  // namespace calibration
