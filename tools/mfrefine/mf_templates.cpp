/*
 * Builds pixel templates for a streak moving in a straight line over one exposure, and reads
 * amplitudes and row-parity sums through them. The line template steps along the motion's major
 * axis. The line sub-template samples the streak about ten times per pixel of length, with
 * bilinear weights. The point-spread template and the area of interest share ListStreakWindow,
 * which lists each pixel within a window of points along the streak exactly once. ListedPixels
 * finds repeats either by searching the list or, given a TemplateWorkspace, by stamping an image
 * with a generation number that each build advances. Every builder clears its output and reserves
 * room first; failing to reserve ends the program.
 */
#include "tools/mfrefine/mf_templates.h"

#include <cmath>
#include <algorithm>
#include <array>
#include <new>
#include <stdexcept>

#include "base/fatal.h"

namespace mfrefine {
namespace {

constexpr double kTemplateFailurePause = 10.0;
// Half sizes up to this use a fixed array of 65 column entries; larger windows allocate a vector.
constexpr int32_t kMaxHalfWindow = 32;  // windows up to this half size need no allocation

// Room for `capacity` entries, or the program ends with the builder's message.
template <typename... Lists>
void MakeRoom(size_t capacity, const char* message, Lists&... lists) {
    // The fold reserves every list in turn; running out of memory or asking for more than a vector
    // can hold ends the program with exit code 1.
    try {
        (lists.reserve(capacity), ...);
    } catch (const std::bad_alloc&) {
        os::FatalExit(message, 1, kTemplateFailurePause);
    } catch (const std::length_error&) {
        os::FatalExit(message, 1, kTemplateFailurePause);
    }
}

// The pixel of (row, column) already moved by half a pixel for rounding: the integer part of
// each; false outside the image. A value in (-1, 0) is outside too (its pixel is -1 once
// rounded, not 0), and so is anything no int can hold.
bool PixelAt(double row, double col, ImageShape shape, int32_t& pixelRow, int32_t& pixelCol) {
    // The negated test also rejects NaN. Example: 2.7 gives pixel 2, while -0.3 would truncate to
    // 0, so it is rejected here instead.
    if (!(row >= 0.0 && row < shape.rows && col >= 0.0 && col < shape.cols)) return false;
    pixelRow = static_cast<int32_t>(row);
    pixelCol = static_cast<int32_t>(col);
    return true;
}

// Ties go to the column axis, so a diagonal motion steps in columns.
bool ColumnIsMajor(const Motion& m) { return std::fabs(m[3]) >= std::fabs(m[2]); }

double Speed(const Motion& m) { return std::sqrt(m[2] * m[2] + m[3] * m[3]); }

// Integer part, for counts computed from lengths in pixels.
int32_t IntegerPart(double value) {
    // NaN also fails this test and gets the same cap.
    if (!(value < 1e8)) return 100000000;  // far beyond any frame; keeps the cast defined
    return static_cast<int32_t>(value);
}

// Pixels already listed in a template being built: a search of the list (plain form) or a
// stamp image (fast form).
class ListedPixels {
public:
    // The stamp image is resized and zeroed only when the image size changes; otherwise each build
    // just advances the generation, so stamps left by earlier builds no longer match.
    ListedPixels(TemplateWorkspace* workspace, ImageShape shape) : workspace_(workspace) {
        if (!workspace_) return;
        const size_t pixels = static_cast<size_t>(shape.rows) * static_cast<size_t>(shape.cols);
        if (workspace_->stamp.size() != pixels) {
            workspace_->stamp.assign(pixels, 0);
            workspace_->generation = 0;
        }
        if (++workspace_->generation == 0) {  // wrapped: old stamps could match again
            std::fill(workspace_->stamp.begin(), workspace_->stamp.end(), 0);
            workspace_->generation = 1;
        }
    }
    // True when the index was listed already; else marks it listed.
    bool Seen(const PixelTemplate& t, int32_t index) {
        if (workspace_) {
            uint32_t& s = workspace_->stamp[static_cast<size_t>(index)];
            if (s == workspace_->generation) return true;
            s = workspace_->generation;
            return false;
        }
        // In the plain form each check scans every entry listed so far.
        for (int32_t k = 0; k < t.count; ++k)
            if (t.index[static_cast<size_t>(k)] == index) return true;
        return false;
    }

private:
    TemplateWorkspace* workspace_;
};

void Clear(PixelTemplate& t) {
    t.count = 0;
    t.index.clear();
    t.weight.clear();
}

void Add(PixelTemplate& t, int32_t index, double weight) {
    t.index.push_back(index);
    t.weight.push_back(weight);
    ++t.count;
}

// Shared pixel choice of the convolved template and the area of interest: every pixel within
// `half` rows and columns of `points` points spread evenly over the streak's exposure, each
// listed once, at most `capacity`. `weightOf` gives the weight of a new pixel.
template <typename WeightOf>
void ListStreakWindow(const Motion& m, double t, double dt, double e, int32_t half, int32_t points,
                      size_t capacity, ImageShape shape, PixelTemplate& out, TemplateWorkspace* workspace,
                      WeightOf weightOf) {
    ListedPixels listed(workspace, shape);
    // The points spread evenly from t - e dt/2 to t + e dt/2, the exposure centred on t; points is
    // at least 2 from both callers, so the step divides by a nonzero count.
    const double t0 = t - 0.5 * e * dt, t1 = t + 0.5 * e * dt;
    const double r0 = m[0] + m[2] * t0, c0 = m[1] + m[3] * t0;
    const double r1 = m[0] + m[2] * t1, c1 = m[1] + m[3] * t1;
    const double rowStep = (r1 - r0) / (points - 1), colStep = (c1 - c0) / (points - 1);
    // The columns of a point's window, computed once per point (-1: outside the image).
    std::array<int32_t, 2 * kMaxHalfWindow + 1> columnsInline;
    std::vector<int32_t> columnsLarge;
    int32_t* columns = columnsInline.data();
    if (half > kMaxHalfWindow) {
        columnsLarge.resize(2 * static_cast<size_t>(half) + 1);
        columns = columnsLarge.data();
    }
    for (int32_t j = 0; j < points; ++j) {
        const double pr = r0 + j * rowStep, pc = c0 + j * colStep;
        for (int32_t co = -half; co <= half; ++co) {
            const double col = pc + 0.5 + co;
            // Columns are computed once per point and reused for every row; adding 0.5 rounds to
            // the nearest pixel, and -1 marks a column outside the image.
            columns[co + half] = col >= 0.0 && col < shape.cols ? static_cast<int32_t>(col) : -1;
        }
        for (int32_t ro = -half; ro <= half; ++ro) {
            const double rowValue = pr + 0.5 + ro;
            if (!(rowValue >= 0.0 && rowValue < shape.rows)) continue;
            const int32_t row = static_cast<int32_t>(rowValue);
            for (int32_t co = -half; co <= half; ++co) {
                const int32_t col = columns[co + half];
                if (col < 0) continue;
                const int32_t index = row * shape.cols + col;
                // Repeats are skipped before the capacity check, so only new pixels count toward
                // the limit and weightOf runs once per pixel.
                if (listed.Seen(out, index)) continue;
                // Listing stops outright at capacity, leaving out the remaining pixels of this and
                // later points.
                if (static_cast<size_t>(out.count) >= capacity) return;
                Add(out, index, weightOf(row, col));
            }
        }
    }
}

size_t WindowCapacity(const Motion& m, double dt, int32_t half) {
    const double major = ColumnIsMajor(m) ? m[3] : m[2];
    // E is the rounded half length of the major-axis motion over one frame interval. Example: 500
    // pixels per second with dt 0.04 gives 0.5*20 + 0.5 = 10.5, so E is 10; with half 5 the side
    // is 11 and the capacity is 21*121 = 2541.
    const size_t E = static_cast<size_t>(IntegerPart(0.5 * std::fabs(major * dt) + 0.5));
    const size_t side = 2 * static_cast<size_t>(half) + 1;
    return (2 * E + 1) * side * side;
}

}  // namespace

std::vector<double> GaussianPSF(int32_t size, double sigma) {
    std::vector<double> kernel;
    try {
        kernel.resize(static_cast<size_t>(size) * static_cast<size_t>(size));
    } catch (const std::exception&) {
        os::FatalExit("ERROR ===> PSF memory not allocated in GaussianPSF\n", 1, kTemplateFailurePause);
    }
    // exp(-0.69314718) is 0.5, so a weight at distance sigma from the centre is half the centre's;
    // the loop after this one scales the kernel to sum to 1.
    const int32_t half = (size - 1) / 2;
    double sum = 0.0;
    size_t k = 0;
    for (int32_t r = -half; r <= half; ++r) {
        for (int32_t c = -half; c <= half; ++c) {
            kernel[k] = std::exp(-0.69314718 * (r * r + c * c) / (sigma * sigma));
            sum += kernel[k++];
        }
    }
    for (double& w : kernel) w /= sum;
    return kernel;
}

double RationalErf(double x) {
    // The polynomial is evaluated for |x| and the sign restored afterwards, so the result is odd
    // in x; x of 0 gives about 0.
    const double ax = std::fabs(x);
    const double t = 1.0 / (1.0 + 0.3275911 * ax);
    const double poly =
        ((((1.061405429 * t - 1.453152027) * t + 1.421413741) * t - 0.284496736) * t + 0.254829592) * t;
    const double y = 1.0 - poly * std::exp(-ax * ax);
    return x < 0.0 ? -y : y;
}

void GenerateMFtemplate(const Motion& m, double t, double dt, double e, ImageShape shape, PixelTemplate& out) {
    const bool columnMajor = ColumnIsMajor(m);
    const double majorRate = columnMajor ? m[3] : m[2];
    // n is the rounded half length along the major axis over one frame interval, and mm is its
    // exposed part. Example: 500 columns per second with dt 0.04 give n 10; with e 0.5, mm is 5
    // and k starts at -5. Pixels for k up to 5 weigh 1 and later ones 0, and the list stops at 21
    // entries.
    const int32_t n = IntegerPart(0.5 * std::fabs(majorRate * dt) + 0.5);
    const int32_t mm = IntegerPart(n * e);
    const size_t capacity = 2 * static_cast<size_t>(n) + 1;
    Clear(out);
    MakeRoom(capacity, "ERROR ===> Template memory not allocated in GenerateMFtemplate\n", out.index, out.weight);
    const double rc = m[0] + m[2] * t, cc = m[1] + m[3] * t;
    int32_t row = 0, col = 0;
    // A motionless streak is the single pixel nearest its position, if that pixel lies in the
    // image.
    if (m[2] == 0.0 && m[3] == 0.0) {
        if (PixelAt(rc + 0.5, cc + 0.5, shape, row, col)) Add(out, row * shape.cols + col, 1.0);
        return;
    }
    // slope is the minor-axis change per one-pixel step along the major axis.
    const double slope = columnMajor ? m[2] / m[3] : m[3] / m[2];
    for (int32_t k = -mm; k + mm <= 2 * n + 1; ++k) {
        const double r = columnMajor ? rc + k * slope : rc + k;
        const double c = columnMajor ? cc + k : cc + k * slope;
        // Steps falling outside the image are skipped and not counted toward capacity.
        if (!PixelAt(r + 0.5, c + 0.5, shape, row, col)) continue;
        Add(out, row * shape.cols + col, k <= mm ? 1.0 : 0.0);
        if (static_cast<size_t>(out.count) == capacity) break;
    }
}

void GenerateMFsubtemplateLine(const Motion& m, double t, double dt, double e, ImageShape shape,
                               LineSubTemplate& out) {
    // About ten samples per pixel of streak length: a length of 0.5 pixels gives count 1 + 5 = 6.
    const int32_t count = 1 + IntegerPart(10.0 * Speed(m) * dt * e);
    out.count = 0;
    out.base.clear();
    out.weightBase.clear();
    out.weightRight.clear();
    out.weightBelow.clear();
    out.weightBelowRight.clear();
    out.offsetRight = 1;
    out.offsetBelow = shape.cols;
    out.offsetBelowRight = shape.cols + 1;
    out.amplitude = 1.0;
    MakeRoom(static_cast<size_t>(count), "ERROR ===> Subtemplate memory not allocated in GenerateMFsubtemplateLine\n",
             out.base, out.weightBase, out.weightRight, out.weightBelow, out.weightBelowRight);
    auto sample = [&](double r, double c) {
        // Samples are kept only up to rows-2 and cols-2, so all three +1 neighbours exist.
        // Example: r 3.25 and c 7.5 give base (3, 7) and weights 0.375, 0.375, 0.125 and 0.125,
        // which sum to 1.
        if (!(r >= 0.0 && r <= shape.rows - 2 && c >= 0.0 && c <= shape.cols - 2)) return;
        const int32_t ir = static_cast<int32_t>(r), ic = static_cast<int32_t>(c);
        const double fr = r - ir, fc = c - ic;
        out.base.push_back(ir * shape.cols + ic);
        out.weightBase.push_back((1.0 - fc) * (1.0 - fr));
        out.weightRight.push_back(fc * (1.0 - fr));
        out.weightBelow.push_back(fr * (1.0 - fc));
        out.weightBelowRight.push_back(fr * fc);
        ++out.count;
    };
    if (count == 1) {  // shorter than a tenth of a pixel: the position at t
        sample(m[0] + m[2] * t, m[1] + m[3] * t);
        return;
    }
    const double t0 = t - 0.5 * e * dt, t1 = t + 0.5 * e * dt;
    const double r0 = m[0] + m[2] * t0, c0 = m[1] + m[3] * t0;
    const double r1 = m[0] + m[2] * t1, c1 = m[1] + m[3] * t1;
    const double rowStep = (r1 - r0) / (count - 1), colStep = (c1 - c0) / (count - 1);
    for (int32_t j = 0; j < count; ++j) sample(r0 + j * rowStep, c0 + j * colStep);
}

void GenerateMFtemplatePSFsubpixelFast(const Motion& m, double t, double dt, double e, int32_t window,
                                       double sigma, ImageShape shape, PixelTemplate& out,
                                       TemplateWorkspace* workspace) {
    const int32_t half = (window - 1) / 2;
    const size_t capacity = WindowCapacity(m, dt, half);
    Clear(out);
    MakeRoom(capacity, "ERROR ===> Template memory not allocated in GenerateMFtemplatePSFsubpixelFast\n", out.index,
             out.weight);
    const double speed = Speed(m);
    const double L = speed * dt * e;
    const double s = 0.84932 * sigma;
    const bool still = !(L > 0.0);
    // (ur, uc) is the unit direction of motion; a motionless streak uses the column direction and
    // the two-dimensional Gaussian below.
    const double ur = still ? 0.0 : m[2] / speed, uc = still ? 1.0 : m[3] / speed;
    const double rc = m[0] + m[2] * t, cc = m[1] + m[3] * t;
    const double spread = std::sqrt(8.0) * s;
    const double twoSquared = 2.0 * s * s;
    // Two points per pixel of streak length plus two, so the windows along the streak overlap.
    const int32_t points = 2 + IntegerPart(2.0 * L);
    ListStreakWindow(m, t, dt, e, half, points, capacity, shape, out, workspace, [&](int32_t row, int32_t col) {
        const double dr = row - rc, dc = col - cc;
        const double a = dc * uc + dr * ur;  // along the motion
        const double p = dr * uc - dc * ur;  // across it
        const double g = std::exp(-p * p / twoSquared);
        if (still) return g * std::exp(-a * a / twoSquared);
        // Across the motion the weight is Gaussian in p. Along it, the two erf terms model a
        // segment of length L blurred by the same width: largest near a = 0 and falling off past
        // either end.
        return g * (RationalErf((L - 2.0 * a) / spread) + RationalErf((L + 2.0 * a) / spread));
    });
    // Weights are scaled so the largest becomes 1; an all-zero list is left as it is.
    double largest = 0.0;
    for (int32_t k = 0; k < out.count; ++k) largest = std::max(largest, out.weight[static_cast<size_t>(k)]);
    if (largest > 0.0)
        for (int32_t k = 0; k < out.count; ++k) out.weight[static_cast<size_t>(k)] /= largest;
}

void GenerateMFtemplateAOI(const Motion& m, double t, double dt, double e, ImageShape shape, PixelTemplate& out,
                           TemplateWorkspace* workspace) {
    constexpr int32_t kHalf = 5;  // window 11
    const size_t capacity = WindowCapacity(m, dt, kHalf);
    Clear(out);
    MakeRoom(capacity, "ERROR ===> Template memory not allocated in GenerateMFtemplateAOI\n", out.index, out.weight);
    const double L = Speed(m) * dt * e;
    // Ten points per pixel of length plus two, every listed pixel weighing 1, so the area is the
    // union of the 11x11 windows along the streak.
    const int32_t points = 2 + IntegerPart(10.0 * L);
    ListStreakWindow(m, t, dt, e, kHalf, points, capacity, shape, out, workspace,
                     [](int32_t, int32_t) { return 1.0; });
}

TemplateFit TemplateAmplitude(const double* X, const double* V, const PixelTemplate& templ) {
    double signal = 0.0, noise = 0.0;
    for (int32_t k = 0; k < templ.count; ++k) {
        const size_t i = static_cast<size_t>(templ.index[static_cast<size_t>(k)]);
        const double w = templ.weight[static_cast<size_t>(k)];
        // X over V multiplies the whitened value back by the variance, so signal becomes the
        // template-weighted mean difference and noise the weighted mean standard deviation.
        signal += X[i] * w / V[i];
        noise += w * std::sqrt(1.0 / V[i]);
    }
    // The 1e-30 makes an empty template give an amplitude and noise of 0 instead of dividing by
    // zero.
    signal /= templ.count + 1e-30;
    noise /= templ.count + 1e-30;
    TemplateFit fit;
    fit.noise = noise;
    fit.amplitude = signal;
    // Flooring the amplitude at 1.5 times the noise keeps noise/amplitude at most 2/3 when noise
    // is positive, which PSFtemplateWindows relies on.
    if (1.5 * noise > fit.amplitude) fit.amplitude = 1.5 * noise;
    return fit;
}

FieldSums AOI_FieldSums(const double* image, int32_t cols, const PixelTemplate& area) {
    FieldSums sums;
    for (int32_t k = 0; k < area.count; ++k) {
        const int32_t index = area.index[static_cast<size_t>(k)];
        // Row parity comes from the flat index: index 1205 with 640 columns is row 1, an odd row.
        if ((index / cols) % 2 == 0) {
            sums.even += image[index];
        } else {
            sums.odd += image[index];
        }
    }
    return sums;
}

}  // namespace mfrefine
