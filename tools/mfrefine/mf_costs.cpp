/*
 * Turns the max, average, deviation and max-frame planes of an FF compression state into per-pair
 * images, and scores a candidate track motion against them with a matched filter. DifferenceImage
 * feeds WhitenedImage, which divides by each pixel's variance and, when given a kernel, correlates
 * the result. InverseVarianceImage supplies the weights that the costs read through PassImages.
 * MF_Cost_Pass1 scores with line templates and bilinear line samples. MF_Cost_Pass2 scores with
 * point-spread templates, whose window sizes PSFtemplateWindows first derives from each pair's
 * line-template fit. With a workspace, both build into its reused templates instead of fresh ones
 * for each pair.
 */
#include "tools/mfrefine/mf_costs.h"

#include <cmath>

using common::ff::FFcompressionState;

namespace mfrefine {
namespace {

// Adding 0.0001 keeps the variance above zero even for a stdpixel of 0; a stdpixel of 3 gives
// 9.0001.
double Variance(uint8_t sigma) { return static_cast<double>(sigma) * sigma + 0.0001; }

// A negative variance scores -99. Otherwise the score is 5 log10 of the squared sum over twice the
// variance. The 1e-30 avoids division by zero, and the tiny added constant keeps the logarithm
// finite when the sum is 0.
double Likelihood(double sum, double variance) {
    if (variance < 0.0) return -99.0;
    return 5.0 * std::log10(sum * sum * 0.5 / (variance + 1e-30) + 1.584893e-20);
}

}  // namespace

void DifferenceImage(const FFcompressionState& ff, int32_t frame, std::vector<double>& out) {
    const size_t pixels = static_cast<size_t>(ff.rows) * static_cast<size_t>(ff.cols);
    out.assign(pixels, 0.0);
    for (size_t i = 0; i < pixels; ++i) {
        // Only pixels whose brightest frame is this frame carry signal; maxpixel 120 over avepixel
        // 100 gives 20, and every other pixel stays 0 from the assign.
        if (ff.maxframe[i] == frame) out[i] = static_cast<double>(ff.maxpixel[i]) - ff.avepixel[i];
    }
}

void WhitenedImage(const FFcompressionState& ff, int32_t frame, const std::vector<double>* kernel, int32_t kernelSize,
                   std::vector<double>& out) {
    DifferenceImage(ff, frame, out);
    const size_t pixels = out.size();
    for (size_t i = 0; i < pixels; ++i) out[i] /= Variance(ff.stdpixel[i]);
    if (!kernel) return;
    const int32_t half = kernelSize / 2;
    const int32_t rows = ff.rows, cols = ff.cols;
    // The correlation reads from this copy, so sums for later pixels never pick up values already
    // overwritten in out.
    std::vector<double> plain = out;
    // For kernel size 11, half is 5 and only rows 5 through rows-6 (and likewise columns) are
    // correlated; border pixels keep their whitened value.
    for (int32_t r = half; r < rows - half; ++r) {
        for (int32_t c = half; c < cols - half; ++c) {
            double sum = 0.0;
            size_t k = 0;
            for (int32_t kr = -half; kr <= half; ++kr) {
                const double* line = &plain[static_cast<size_t>(r + kr) * cols + c];
                // k walks the kernel row by row in step with the row and column offsets.
                for (int32_t kc = -half; kc <= half; ++kc) sum += (*kernel)[k++] * line[kc];
            }
            out[static_cast<size_t>(r) * cols + c] = sum;
        }
    }
}

void InverseVarianceImage(const FFcompressionState& ff, std::vector<double>& out) {
    const size_t pixels = static_cast<size_t>(ff.rows) * static_cast<size_t>(ff.cols);
    // resize is enough here because the loop below writes every entry.
    out.resize(pixels);
    for (size_t i = 0; i < pixels; ++i) out[i] = 1.0 / Variance(ff.stdpixel[i]);
}

CostValue MF_Cost_Pass1(const Motion& motion, const PassImages& images, CostWorkspace* workspace) {
    const double* V = images.inverseVariance.data();
    double SxA = 0.0, SxxB = 0.0, SA = 0.0, SB = 0.0;
    for (size_t i = 0; i < images.pairImages.size(); ++i) {
        const double t = images.pairTimes[i];
        const double* X = images.pairImages[i].data();
        PixelTemplate freshLine;
        LineSubTemplate freshSub;
        // With a workspace these bind to its members and the fresh locals go unused; without one,
        // each pair builds into new lists.
        PixelTemplate& line = workspace ? workspace->line : freshLine;
        LineSubTemplate& sub = workspace ? workspace->sub : freshSub;
        GenerateMFtemplate(motion, t, images.dt, kExposureFraction, images.shape, line);
        // x is this pair's line-template amplitude, which weights the pair's sub-template sums.
        const double x = TemplateAmplitude(X, V, line).amplitude;
        GenerateMFsubtemplateLine(motion, t, images.dt, kExposureFraction, images.shape, sub);
        for (int32_t k = 0; k < sub.count; ++k) {
            const size_t s = static_cast<size_t>(k);
            const size_t b = static_cast<size_t>(sub.base[s]);
            // Sub-template samples stay at or below rows-2 and cols-2, so the right, below and
            // below-right neighbours lie inside the image.
            const size_t right = b + sub.offsetRight, below = b + sub.offsetBelow,
                         belowRight = b + sub.offsetBelowRight;
            // A and B are bilinear interpolations of the image and of the inverse variance at one
            // sample point along the streak.
            const double A = X[b] * sub.weightBase[s] + X[right] * sub.weightRight[s] +
                             X[below] * sub.weightBelow[s] + X[belowRight] * sub.weightBelowRight[s];
            const double B = V[b] * sub.weightBase[s] + V[right] * sub.weightRight[s] +
                             V[below] * sub.weightBelow[s] + V[belowRight] * sub.weightBelowRight[s];
            SxA += x * A;
            SxxB += x * x * B;
            SA += A;
            SB += B;
        }
    }
    // trt is the least-squares ratio of the sum of x A over the sum of x^2 B; mle scores the plain
    // sample sums.
    return {SxA / (SxxB + 1e-30), Likelihood(SA, SB)};
}

void PSFtemplateWindows(const Motion& motion, const PassImages& images, int32_t psfSize, double sigma,
                        PixelTemplate* reused, std::vector<TemplateFit>& fits, std::vector<int32_t>& windows) {
    const size_t pairs = images.pairImages.size();
    fits.resize(pairs);
    windows.resize(pairs);
    for (size_t i = 0; i < pairs; ++i) {
        PixelTemplate fresh;
        PixelTemplate& line = reused ? *reused : fresh;
        GenerateMFtemplate(motion, images.pairTimes[i], images.dt, kExposureFraction, images.shape, line);
        fits[i] = TemplateAmplitude(images.pairImages[i].data(), images.inverseVariance.data(), line);
        int32_t window = 1;
        if (fits[i].amplitude > 0.0) {
            // TemplateAmplitude keeps the amplitude at least 1.5 times the noise, so with positive
            // noise, noise/amplitude is at most 2/3 and the root's argument is positive. Example:
            // sigma 1 and a ratio of 0.25 give ln -1.386; divided by -0.693 that is 2, so reach is
            // 1.414 and the window is 2*2+1 = 5.
            const double reach = std::sqrt(sigma * sigma * std::log(fits[i].noise / fits[i].amplitude) / -0.69314718);
            // A noise of 0 would give an endless reach; the image bounds any window anyway.
            const double limit = 2.0 * (images.shape.rows + images.shape.cols);
            window = std::isfinite(reach) && reach < limit ? 2 * static_cast<int32_t>(reach + 1.0) + 1
                                                           : 2 * static_cast<int32_t>(limit) + 1;
        }
        // The window never drops below psfSize; an amplitude of 0 or less leaves window 1 and so
        // takes psfSize.
        windows[i] = window < psfSize ? psfSize : window;
    }
}

CostValue MF_Cost_Pass2(const Motion& motion, const PassImages& images, int32_t psfSize, double sigma,
                        CostWorkspace* workspace) {
    CostWorkspace fresh;
    CostWorkspace& w = workspace ? *workspace : fresh;
    // The loop reads w.windows[i] and w.fits[i], so these must be filled first; without a
    // workspace they go into the fresh local one.
    PSFtemplateWindows(motion, images, psfSize, sigma, workspace ? &w.line : nullptr, w.fits, w.windows);
    const double* V = images.inverseVariance.data();
    double S1 = 0.0, S2 = 0.0, S3 = 0.0, S4 = 0.0;
    for (size_t i = 0; i < images.pairImages.size(); ++i) {
        PixelTemplate freshPsf;
        PixelTemplate& psf = workspace ? w.psf : freshPsf;
        GenerateMFtemplatePSFsubpixelFast(motion, images.pairTimes[i], images.dt, kExposureFraction, w.windows[i],
                                          sigma, images.shape, psf, workspace ? &w.stamps : nullptr);
        const double a = w.fits[i].amplitude;
        const double* X = images.pairImages[i].data();
        for (int32_t k = 0; k < psf.count; ++k) {
            const size_t p = static_cast<size_t>(psf.index[static_cast<size_t>(k)]);
            const double weight = psf.weight[static_cast<size_t>(k)];
            // S1 over S2 is the amplitude ratio, with each weight scaled by the pair's line
            // amplitude a; S3 and S4 are the unscaled sums passed to Likelihood.
            const double aw = a * weight;
            S1 += aw * X[p];
            S2 += aw * aw * V[p];
            S3 += weight * X[p];
            S4 += weight * weight * V[p];
        }
    }
    return {S1 / (S2 + 1e-30), Likelihood(S3, S4)};
}

}  // namespace mfrefine
