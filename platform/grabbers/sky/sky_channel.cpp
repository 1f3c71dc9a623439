/*
 * Renders one channel of the simulated sky. The star field and background ("base") are drawn from
 * the plate at a time rounded to the base's validity period, and redrawn only when that period
 * changes. Each frame then adds a window of the shared noise pool, chosen by a key of seed,
 * channel and frame, and stamps any meteors live at that frame. Meteors are scheduled lazily up to
 * the frame being rendered, each one from a random stream keyed by its own number. Each meteor's
 * truth record goes out once, on its first drawn frame. StarsAt shares DrawBase, so it reports
 * exactly the stars in the current base.
 */
#include "platform/grabbers/sky/sky_channel.h"

#include <algorithm>
#include <cmath>

#include "platform/grabbers/sky/sky_random.h"
#include "platform/grabbers/sky/sky_stars.h"

using common::cal::CALrecord;

namespace grabbers::sky {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kDeg = kPi / 180.0;
constexpr double kStarSigma = 1.1;     // pixels
constexpr double kMeteorSigma = 1.3;   // pixels

// Rounds to the nearest level and clamps to 0..255: 127.6 gives 128, -3 gives 0, 300 gives 255.
inline uint8_t Clip(double v) { return static_cast<uint8_t>(v < 0.0 ? 0.0 : (v > 255.0 ? 255.0 : v + 0.5)); }

// Adds a Gaussian spot of the given centre level into a float image.
void AddSpot(std::vector<float>& img, int rows, int cols, double col, double row, double level, double sigma) {
    // The window reaches 3.5 sigma: for a star, sigma 1.1 gives ceil(3.85) = 4 pixels each side.
    // It is clipped to the image, so spots near an edge are drawn in part.
    int r = static_cast<int>(std::ceil(3.5 * sigma));
    int c0 = std::max(0, static_cast<int>(std::floor(col)) - r), c1 = std::min(cols - 1, static_cast<int>(col) + r);
    int r0 = std::max(0, static_cast<int>(std::floor(row)) - r), r1 = std::min(rows - 1, static_cast<int>(row) + r);
    double k = -0.5 / (sigma * sigma);
    for (int y = r0; y <= r1; ++y)
        for (int x = c0; x <= c1; ++x) {
            double dx = x - col, dy = y - row;
            img[static_cast<size_t>(y) * cols + x] += static_cast<float>(level * std::exp(k * (dx * dx + dy * dy)));
        }
}

}  // namespace

SkyNoisePool::SkyNoisePool(const SkyConfig& config) {
    spread = 65536;
    // The pool holds one frame plus spread extra values, so a frame-sized read from any offset
    // below spread stays inside it.
    values.resize(static_cast<size_t>(config.rows) * config.cols + spread);
    SkyRandom rng(SkyKey(config.seed, 0x6E6F697365ULL));
    for (auto& v : values) v = Clip(128.0 + config.noiseSigma * rng.Normal());
}

SkyChannel::SkyChannel(const SkyConfig& config, int channel, int64_t startUnixMs,
                       std::shared_ptr<const SkyNoisePool> noise)
    : config_(config), channel_(channel), startUnixMs_(startUnixMs), noise_(std::move(noise)) {
    base_.resize(static_cast<size_t>(config_.rows) * config_.cols);
    // Redraw the base when the stars have drifted about a quarter of a pixel
    // (15 arcsec of RA per second of time).
    double arcminPerPixel = config_.fovWidthDeg * 60.0 / config_.cols;
    // Example: a 40 degree field over 640 columns is 3.75 arcmin (225 arcsec) per pixel, which is
    // 15 s of drift, so a quarter pixel takes 3750 ms. The base is never kept for less than 500
    // ms.
    baseValidMs_ = std::max<int64_t>(500, static_cast<int64_t>(arcminPerPixel * 60.0 / 15.0 * 0.25 * 1000.0));
}

int64_t SkyChannel::FrameUnixMs(int64_t n) const {
    // At 30 frames per second, frame 1 is 33 ms after the start (floor of 33.3) and frame 3 is 100
    // ms after it.
    return startUnixMs_ + static_cast<int64_t>(std::floor(static_cast<double>(n) * 1000.0 / config_.frameRate));
}

// The double modulo floors toward minus infinity even for negative times: with a period of 3750,
// -1 gives an epoch of -3750.
void SkyChannel::DrawBase(int64_t unixMs) {
    // A still field is drawn once, as it stands at its time; otherwise the base moves on in
    // steps of about a quarter of a pixel.
    int64_t epoch = config_.stillUnixMs >= 0 ? config_.stillUnixMs
                                             : unixMs - ((unixMs % baseValidMs_) + baseValidMs_) % baseValidMs_;
    // Frames within the same period reuse the base, which is what keeps rendering cheap.
    if (epoch == baseEpochMs_) return;
    baseEpochMs_ = epoch;
    const int rows = config_.rows, cols = config_.cols;
    SkyPlate plate = SkyChannelPlate(config_, channel_, epoch);
    std::vector<float> img(static_cast<size_t>(rows) * cols);
    // Sky brighter toward the bottom of the image, as toward a horizon.
    for (int y = 0; y < rows; ++y)
        std::fill_n(img.begin() + static_cast<size_t>(y) * cols, cols,
                    static_cast<float>(config_.background * (0.85 + 0.3 * y / rows)));

    stars_.clear();
    CALrecord cal = SkyPlateCalRecord(plate, config_.cameras[channel_], epoch, config_.frameRate);
    // Stars are gathered within half the field's diagonal plus one degree of the centre.
    double radius = 0.5 * std::hypot(plate.FovWidthDeg(), plate.FovHeightDeg()) + 1.0;
    double decLo = std::max(-90.0, plate.centreDecDeg - radius), decHi = std::min(90.0, plate.centreDecDeg + radius);
    // Starts at the band holding decLo and stops at the first band whose southern edge reaches
    // decHi, or at the last band.
    for (int band = static_cast<int>(std::floor((decLo + 90.0) / kSkyCellDeg));
         band * kSkyCellDeg - 90.0 < decHi && band < kSkyBands; ++band) {
        double d1 = band * kSkyCellDeg - 90.0, d2 = d1 + kSkyCellDeg;
        double maxAbs = std::max(std::fabs(d1), std::fabs(d2));
        int cellsAround = kSkyCellsAround;
        int halfCells = cellsAround / 2;
        if (maxAbs < 89.0) {
            // Near the poles a degree of RA spans less sky, so the RA reach widens by 1/cos(Dec).
            // Example: a radius of 25 at 60 degrees needs 50 degrees plus one cell each side. At
            // 89 degrees or more, the whole ring is used.
            double halfWidth = radius / std::cos(maxAbs * kDeg) + kSkyCellDeg;
            halfCells = std::min(halfCells, static_cast<int>(std::ceil(halfWidth / kSkyCellDeg)));
        }
        int centreCell = static_cast<int>(std::floor(plate.centreRaDeg / kSkyCellDeg));
        // Covers 2 x halfCells cells, and one more when that falls short of the whole ring, so an
        // odd ring count is still covered completely.
        for (int i = -halfCells; i < halfCells + (halfCells * 2 < cellsAround ? 1 : 0); ++i) {
            // Wraps the cell index into 0..cellsAround-1, including for negative sums.
            int cell = ((centreCell + i) % cellsAround + cellsAround) % cellsAround;
            for (const SkyCellStar& cellStar : SkyCellStars(config_.seed, band, cell, config_.starDensity)) {
                SkyStar star;
                star.raDeg = cellStar.raDeg;
                star.decDeg = cellStar.decDeg;
                star.magnitude = cellStar.V;
                if (!SkyRADecToPixel(cal, star.raDeg * kDeg, star.decDeg * kDeg, star.col, star.row)) continue;
                // Stars up to 4 pixels off the image are kept, matching the spot's reach, so
                // partial spots at the edges still appear.
                if (star.col < -4 || star.row < -4 || star.col > cols + 4 || star.row > rows + 4) continue;
                // Magnitude 0.5 gives 250, and 4.5 gives 250 x 10^-1 = 25. Stars brighter than 0.5
                // are capped at 250.
                star.level = std::min(250.0, 250.0 * std::pow(10.0, -0.25 * (star.magnitude - 0.5)));
                AddSpot(img, rows, cols, star.col, star.row, star.level, kStarSigma);
                stars_.push_back(star);
            }
        }
    }
    // Render() adds each frame's noise (centred on 128) to this base.
    for (size_t i = 0; i < img.size(); ++i) base_[i] = Clip(img[i]);
}

void SkyChannel::ScheduleMeteorsThrough(int64_t n) {
    if (config_.meteorIntervalSeconds <= 0.0) return;
    const double fps = config_.frameRate;
    while (scheduledThrough_ < n) {
        // Meteor k starts at firstMeteorSeconds plus the sum of the gaps before it.
        SkyRandom rng(SkyKey(config_.seed, static_cast<uint64_t>(channel_) + 1, nextMeteorKey_));
        double gapSeconds = config_.meteorIntervalSeconds * (0.5 + rng.Uniform());
        // The first meteor starts at firstMeteorSeconds plus a tenth of its gap. Each later one
        // starts a gap after the frame following the previous meteor's end: at 30 fps, an end at
        // frame 300 gives 301/30, about 10.03 s, plus the gap.
        double startSeconds = nextMeteorKey_ == 0
                                  ? config_.firstMeteorSeconds + gapSeconds * 0.1
                                  : static_cast<double>(scheduledThrough_ + 1) / fps + gapSeconds;
        Meteor m;
        m.firstFrame = static_cast<int64_t>(std::ceil(startSeconds * fps));
        SkyMeteorTruth& t = m.truth;
        t.camera = config_.cameras[channel_];
        t.channel = channel_;
        t.frameRate = fps;
        // A duration of 0.3 to 1 s in frames, never fewer than 3.
        t.frames = std::max(3, static_cast<int>(std::lround(rng.Uniform(0.3, 1.0) * fps)));
        const double margin = 20.0;
        double w = config_.cols - 2 * margin, h = config_.rows - 2 * margin;
        t.startCol = margin + rng.Uniform() * w;
        t.startRow = margin + rng.Uniform() * h;
        double angle = rng.Uniform(0.0, 2.0 * kPi);
        double length = rng.Uniform(40.0, 220.0);
        double dx = std::cos(angle), dy = std::sin(angle);
        auto inside = [&](double len) {
            double c = t.startCol + dx * len, r = t.startRow + dy * len;
            return c >= margin && c <= config_.cols - margin && r >= margin && r <= config_.rows - margin;
        };
        // If the far end leaves the margin, the direction is reversed, and then the length is
        // shrunk by 0.8 until the end fits or the length falls to 10 or below.
        if (!inside(length)) { dx = -dx; dy = -dy; }
        while (length > 10.0 && !inside(length)) length *= 0.8;
        // End points are computed from the unrounded start, then all four coordinates are rounded
        // to hundredths of a pixel.
        t.endCol = std::round((t.startCol + dx * length) * 100.0) / 100.0;
        t.endRow = std::round((t.startRow + dy * length) * 100.0) / 100.0;
        t.startCol = std::round(t.startCol * 100.0) / 100.0;
        t.startRow = std::round(t.startRow * 100.0) / 100.0;
        t.peakLevel = static_cast<int>(rng.Uniform(70.0, 200.0));
        t.startUnixMs = FrameUnixMs(m.firstFrame);
        meteors_.push_back(m);
        ++nextMeteorKey_;
        // The next meteor starts after this one has ended.
        scheduledThrough_ = m.firstFrame + t.frames;
    }
}

void SkyChannel::DrawMeteor(const Meteor& m, int64_t n, uint8_t* dst) const {
    const SkyMeteorTruth& t = m.truth;
    int k = static_cast<int>(n - m.firstFrame);
    double level = t.LevelAt(k);
    // The meteor moves during the frame: a short streak of spots around its centre, combined by
    // their maximum so that the centre keeps the logged level.
    double pts[3][2];
    for (int s = 0; s < 3; ++s) {
        // Three samples at k - 0.3, k and k + 0.3 frames, clamped to the meteor's span, make the
        // motion blur. The middle one sits at the meteor's position for frame k.
        double kk = std::clamp(k + (s - 1) * 0.3, 0.0, static_cast<double>(t.frames - 1));
        double f = t.frames > 1 ? kk / (t.frames - 1) : 0.0;
        pts[s][0] = t.startCol + (t.endCol - t.startCol) * f;
        pts[s][1] = t.startRow + (t.endRow - t.startRow) * f;
    }
    int reach = static_cast<int>(std::ceil(3.5 * kMeteorSigma));
    // The window is the three points' bounding box, widened by the spot's reach, plus one more
    // pixel on the high side.
    int c0 = std::max(0, static_cast<int>(std::min({pts[0][0], pts[1][0], pts[2][0]})) - reach);
    int c1 = std::min(config_.cols - 1, static_cast<int>(std::max({pts[0][0], pts[1][0], pts[2][0]})) + reach + 1);
    int r0 = std::max(0, static_cast<int>(std::min({pts[0][1], pts[1][1], pts[2][1]})) - reach);
    int r1 = std::min(config_.rows - 1, static_cast<int>(std::max({pts[0][1], pts[1][1], pts[2][1]})) + reach + 1);
    double g = -0.5 / (kMeteorSigma * kMeteorSigma);
    for (int y = r0; y <= r1; ++y)
        for (int x = c0; x <= c1; ++x) {
            double best = 0.0;
            for (auto& p : pts) {
                double dx = x - p[0], dy = y - p[1];
                best = std::max(best, level * std::exp(g * (dx * dx + dy * dy)));
            }
            uint8_t& px = dst[static_cast<size_t>(y) * config_.cols + x];
            // The meteor is added onto the already noisy pixel and clipped, so it brightens the
            // frame but never replaces it.
            px = Clip(px + best);
        }
}

void SkyChannel::Render(int64_t n, uint8_t* dst, std::vector<SkyMeteorTruth>* started) {
    DrawBase(FrameUnixMs(n));
    const size_t size = base_.size();
    // The offset depends only on seed, channel and frame, so redrawing a frame picks the same
    // noise.
    size_t offset = SkyKey(config_.seed, static_cast<uint64_t>(channel_) + 77, static_cast<uint64_t>(n)) % noise_->spread;
    const uint8_t* b = base_.data();
    const uint8_t* z = noise_->values.data() + offset;
    for (size_t i = 0; i < size; ++i) {
        // Pool values are centred on 128, so subtracting 128 adds zero-mean noise to the base.
        int v = b[i] + z[i] - 128;
        dst[i] = static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v));
    }
    // Scheduling before drawing ensures that a meteor starting at frame n exists when frame n is
    // drawn.
    ScheduleMeteorsThrough(n);
    for (auto& m : meteors_) {
        if (n < m.firstFrame || n >= m.firstFrame + m.truth.frames) continue;
        DrawMeteor(m, n, dst);
        // A meteor is drawn over several frames, but its truth is reported only on the first of
        // them.
        if (!m.logged) {
            m.logged = true;
            if (started) started->push_back(m.truth);
        }
    }
    // Forget meteors long past.
    while (!meteors_.empty() && meteors_.front().firstFrame + meteors_.front().truth.frames + 1000 < n)
        meteors_.erase(meteors_.begin());
}

std::vector<SkyStar> SkyChannel::StarsAt(int64_t n) {
    DrawBase(FrameUnixMs(n));
    // Returns a copy of the stars of the base now in use, which is redrawn first if frame n falls
    // in another period.
    return stars_;
}

}  // namespace grabbers::sky
