#pragma once
// The program-wide state of a calibration program (platefit, platetweak), held in one context:
// the working images of one FF file, the found stars, the catalog stars of the field, the pairs
// between them, the plate state of the preliminary fit, the photometric constants and the fit
// record. Every routine of lib/calibration works on a context the program owns.
//
// Images are 16-bit buffers of kMaxRows x kMaxCols values, row-major with a row stride of
// kMaxCols; an image of rows x cols occupies the top-left corner and the rest stays 0.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "common/cal/cal_file.h"

namespace calibration {

constexpr int kMaxRows = 1216;
constexpr int kMaxCols = 1936;
constexpr int kMinImageSize = 32;       // rows and cols below this cannot hold a star search
constexpr int kMaxFoundStars = 3000;
constexpr int kMaxCatalogStars = 3000;
constexpr int kMaxPairs = 3000;
constexpr int kConeBins = 720;          // half a degree of RA each
constexpr double kDegPerRad = 57.29577951;  // the fits' and records' degree factor
constexpr double kVersion = 2.30;

// One star found in the FF file's average image.
struct FoundStar {
    int16_t flag = 0;                   // 1: filled by the latest search
    int16_t peakRow = 0, peakCol = 0;
    int16_t backgroundLevel = 0;        // background at the peak
    int16_t radius = 0;                 // aperture radius (3)
    double row = 0.0, col = 0.0;        // centroid, image pixels
    double x = 0.0, y = 0.0;            // centred: col - c_col, c_row - row
    double logInt = 0.0, flux = 0.0, rawSum = 0.0;
    double peakRatio = 0.0, size = 0.0, axisRatio = 0.0;
    // The catalog star paired with it (platefit).
    double ra = 0.0, dec = 0.0, V = 0.0, BV = 0.0, R = 0.0, I = 0.0, passbandMag = 0.0;
    double logVig = 0.0, logFlux = 0.0;
};

// One star of STARS8TH_VBVRI.txt inside the field cone, brightest (by passband) first.
struct CatalogStar {
    int16_t flag = 0;                   // 1: projects into the image and above the horizon
    int16_t irow = 0, icol = 0;         // projected pixel, nearest whole values
    double row = 0.0, col = 0.0;        // projected pixel
    double ra = 0.0, dec = 0.0;         // radians
    double X = 0.0, Y = 0.0;            // standard coordinates about the current centre
    double x = 0.0, y = 0.0;            // centred projected position
    double V = 0.0, BV = 0.0, R = 0.0, I = 0.0, passbandMag = 0.0;
};

// A found star paired with a catalog star.
struct StarPair {
    double row = 0.0, col = 0.0;        // found centroid
    double ra = 0.0, dec = 0.0;         // catalog, radians
    double az = 0.0, el = 0.0;          // radians (preliminary fit)
    double x = 0.0, y = 0.0;            // centred found position
    double X = 0.0, Y = 0.0;            // standard coordinates (preliminary fit)
    double logInt = 0.0, logVig = 0.0, logFlux = 0.0;
    double flux = 0.0, rawSum = 0.0;
    double V = 0.0, BV = 0.0, R = 0.0, I = 0.0, passbandMag = 0.0;
    int16_t foundIndex = -1, catalogIndex = -1;  // platefit's hand pairs
};

// The plate state of the preliminary (conformal) fit and the block being calibrated.
struct PlateState {
    double raCenter = 0.0, decCenter = 0.0;        // radians
    double raCenterDeg = 0.0, decCenterDeg = 0.0;
    double scaleRad = 0.0;                         // radians per pixel
    double scaleArcmin = 0.0;                      // arcmin per pixel
    double roll = 0.0;                             // radians
    double ut = 0.0, vt = 0.0;                     // tangent-point offsets, centred pixels
    double fovWidthDeg = 0.0, fovHeightDeg = 0.0;
    double azCenter = 0.0, elCenter = 0.0;         // radians
    double tiltDeg = 0.0;
    // The block: Julian date of its middle, its calendar time and the sidereal time there.
    double jdBlock = 0.0;
    int32_t year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, millisecond = 0;
    double lst = 0.0;                              // radians
    // The site.
    double latitude = 0.0, longitude = 0.0;        // radians, longitude west positive
    double heightKm = 0.0;
    double frameRate = 0.0;
};

struct PhotometricConstants {
    double A = 0.0, B = 0.0, C = 0.0, D = 0.0;
    double colourLimit = 1.2;                      // B-V
    double magnitudeLimit = 0.0;                   // median V of the pairs
};

struct CalContext {
    CalContext();

    int rows = 0, cols = 0;
    float crow = 0.0f, ccol = 0.0f;                // image centre
    int halfRows = 0, halfCols = 0;

    std::vector<uint16_t> star;                    // the FF average plane
    std::vector<uint16_t> background;
    std::vector<uint16_t> subtracted;              // star - background (display image)
    std::vector<uint16_t> starCopy, backgroundCopy;  // for photometry
    std::vector<uint16_t> display;                 // stretched display image

    std::vector<FoundStar> found;                  // kMaxFoundStars slots
    int foundCount = 0;

    std::vector<CatalogStar> catalog;              // kMaxCatalogStars slots
    int catalogCount = 0;
    double magnitudeLimit = 10.0;                  // the catalog's final limit (display limit)
    std::string catalogPath = "STARS8TH_VBVRI.txt";
    std::array<int, kConeBins> coneLowest{}, coneHighest{};

    std::vector<StarPair> pairs;                   // kMaxPairs slots
    int pairCount = 0;

    PlateState plate;
    PhotometricConstants phot;
    common::cal::CALcameraParameters camera;
    std::unique_ptr<common::cal::CALrecord> fit;                // the program-wide fit record

    // Index of a pixel of the working images.
    static size_t At(int row, int col) { return static_cast<size_t>(row) * kMaxCols + col; }
};

}  // namespace calibration
