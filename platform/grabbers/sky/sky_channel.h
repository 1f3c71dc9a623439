#pragma once
// One channel of the simulated sky: frames of stars, sky background, noise and meteors.
//
// Cost is what matters: a station runs up to 16 channels of 640 x 480 at 30 frames per second.
// So the slow parts are drawn rarely and reused:
//   - the star field and background (the "base") are drawn once and redrawn only when the
//     Earth's rotation has moved the stars by a fraction of a pixel (every few seconds);
//   - the noise is a pool of Gaussian values drawn once per device; each frame adds the pool from
//     an offset keyed by (seed, channel, frame), so no frame repeats its neighbour;
//   - a meteor touches only a small window around its centre.
// A frame is thus one pass of "base + noise" over the image plus a few small stamps.
//
// Everything depends only on the config (seed), the channel, the frame index and the sky's start
// time, so a frame can be drawn again and comes out the same.
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/grabbers/sky/sky_config.h"
#include "platform/grabbers/sky/sky_truth_log.h"

namespace grabbers::sky {

// Gaussian noise shared by the channels of one sky: values 128 + noise, clipped to 0..255.
struct SkyNoisePool {
    SkyNoisePool(const SkyConfig& config);
    std::vector<uint8_t> values;   // frame size + spread
    size_t spread = 0;             // number of different offsets a frame may take
};

// A star drawn on the image: where, and how bright (level above the sky at its centre).
struct SkyStar {
    double raDeg = 0.0, decDeg = 0.0;
    double magnitude = 0.0;
    double col = 0.0, row = 0.0;
    double level = 0.0;
};

class SkyChannel {
public:
    SkyChannel(const SkyConfig& config, int channel, int64_t startUnixMs,
               std::shared_ptr<const SkyNoisePool> noise);

    // Draws frame n (time startUnixMs + n / frameRate) into dst, rows x cols bytes. Meteors whose
    // first drawn frame this is are appended to *started (when given).
    void Render(int64_t n, uint8_t* dst, std::vector<SkyMeteorTruth>* started);

    // The stars of the base drawn for frame n's time (for calibration tests).
    std::vector<SkyStar> StarsAt(int64_t n);

    int64_t FrameUnixMs(int64_t n) const;

private:
    struct Meteor {
        int64_t firstFrame = 0;
        SkyMeteorTruth truth;
        bool logged = false;
    };
    void DrawBase(int64_t unixMs);
    void ScheduleMeteorsThrough(int64_t n);
    void DrawMeteor(const Meteor& m, int64_t n, uint8_t* dst) const;

    SkyConfig config_;
    int channel_;
    int64_t startUnixMs_;
    std::shared_ptr<const SkyNoisePool> noise_;
    std::vector<uint8_t> base_;
    std::vector<SkyStar> stars_;
    int64_t baseEpochMs_ = INT64_MIN;  // time the base was drawn for
    int64_t baseValidMs_ = 0;          // how long a base stays good
    std::vector<Meteor> meteors_;      // scheduled, in order of first frame
    int64_t nextMeteorKey_ = 0;
    int64_t scheduledThrough_ = -1;
};

}  // namespace grabbers::sky
