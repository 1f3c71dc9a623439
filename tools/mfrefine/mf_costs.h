#pragma once
// The matched filter's likelihood of a track motion over a track's field pairs, for the two
// search passes, and the images it is computed on.
//
// Images (rows x cols doubles, row-major):
//   whitened        (frame - avepixel) / (stdpixel^2 + 0.0001), the frame being avepixel with
//                   every pixel whose maxframe is the frame's number set to maxpixel
//   inverse variance 1 / (stdpixel^2 + 0.0001)
// Pass 1 searches on each pair's whitened image correlated with the point-spread kernel, pass 2
// on the plain whitened images.
//
// Each cost has two forms that give the same bits: with no workspace every template is
// allocated and built anew per pair and evaluation (the plain form); with a workspace the
// templates' lists are reused and repeated pixels found through a stamp image (the fast form).
#include <cstdint>
#include <vector>

#include "common/ff/ff_compression.h"
#include "tools/mfrefine/mf_templates.h"

namespace mfrefine {

// One pass's images of a track, prepared once per track and pass.
struct PassImages {
    ImageShape shape;
    double dt = 0.0;                       // frame interval, seconds
    std::vector<double> pairTimes;         // seconds from the middle of the first pair
    std::vector<std::vector<double>> pairImages;  // one whitened (or correlated) image per pair
    std::vector<double> inverseVariance;
};

// Pixels of the frame of number `frame` differing from avepixel: maxpixel - avepixel where
// maxframe is `frame`, 0 elsewhere (the difference image).
void DifferenceImage(const common::ff::FFcompressionState& ff, int32_t frame, std::vector<double>& out);

// The whitened image of a frame, correlated with the kernel (size x size) at every pixel at
// least size / 2 from every border when a kernel is given (border pixels keep the whitened value).
void WhitenedImage(const common::ff::FFcompressionState& ff, int32_t frame, const std::vector<double>* kernel, int32_t kernelSize,
                   std::vector<double>& out);

void InverseVarianceImage(const common::ff::FFcompressionState& ff, std::vector<double>& out);

// Reused templates of the fast form.
struct CostWorkspace {
    PixelTemplate line;
    LineSubTemplate sub;
    PixelTemplate psf;
    TemplateWorkspace stamps;
    std::vector<TemplateFit> fits;
    std::vector<int32_t> windows;
};

struct CostValue {
    double trt = 0.0;  // amplitude ratio of the fit
    double mle = 0.0;  // likelihood, 5 log10 of the matched filter's squared signal to noise
};

// Pass 1: the line templates' amplitudes and the sub-templates' sums over the pairs.
CostValue MF_Cost_Pass1(const Motion& motion, const PassImages& images, CostWorkspace* workspace = nullptr);

// The convolved template's window per pair: 2 x integer part of
// (sqrt(sigma^2 ln(noise / a) / -0.69314718) + 1) + 1 for an amplitude a > 0, else 1, at least
// psfSize. Fills fits (amplitude and noise of each pair's line template) and windows. The line
// templates are built in `reused` when given, else allocated per pair.
void PSFtemplateWindows(const Motion& motion, const PassImages& images, int32_t psfSize, double sigma,
                        PixelTemplate* reused, std::vector<TemplateFit>& fits, std::vector<int32_t>& windows);

// Pass 2: the convolved templates' sums over the pairs.
CostValue MF_Cost_Pass2(const Motion& motion, const PassImages& images, int32_t psfSize, double sigma,
                        CostWorkspace* workspace = nullptr);

}  // namespace mfrefine
