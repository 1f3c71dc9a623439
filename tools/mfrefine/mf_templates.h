#pragma once
// The matched filter's templates: which pixels of a frame a straight, constant-speed streak
// covers during one field pair (or one point's field), and with what weight.
//
// A track's motion is the parameter vector of the searches, in this order:
//     [0] start row, [1] start column, [2] row rate, [3] column rate     (pixels, pixels per second)
// the position at time t (seconds) being (start row + row rate t, start column + column rate t).
// dt is the frame interval, e the exposure fraction (always 1 here). The major axis is the one
// of the larger absolute rate, ties going to the column axis.
//
// Every builder has two forms with the same arithmetic in the same order, so both give the same
// bits: without a workspace it allocates fresh lists and finds repeated pixels by searching
// the list (the plain form); with a workspace it reuses the workspace's lists and marks listed
// pixels in a stamp image (the fast form the searches use).
#include <cstdint>
#include <vector>

#include "lib/pso/particle_swarm.h"

namespace mfrefine {

using Motion = pso::Vector4;

// Fraction of the frame interval the shutter is open.
constexpr double kExposureFraction = 1.0;
// Size and half width at half maximum (pixels) of the point-spread kernel.
constexpr int32_t kPSFsize = 5;
constexpr double kPSFsigma = 1.2;

// The frame size the templates are clipped to.
struct ImageShape {
    int32_t rows = 0;
    int32_t cols = 0;
};

// Pixel indices (row x cols + column) and one weight per index.
struct PixelTemplate {
    int32_t count = 0;
    std::vector<int32_t> index;
    std::vector<double> weight;
};

// The streak sampled finely, each sample spread bilinearly over its base pixel and the pixels
// to its right, below and below-right.
struct LineSubTemplate {
    int32_t count = 0;
    std::vector<int32_t> base;
    std::vector<double> weightBase, weightRight, weightBelow, weightBelowRight;
    int32_t offsetRight = 1, offsetBelow = 0, offsetBelowRight = 0;  // 1, cols, cols + 1
    double amplitude = 1.0;
};

// Reused buffers of the fast form: a stamp per pixel marks the pixels already listed in the
// template being built (stamp == generation).
struct TemplateWorkspace {
    std::vector<uint32_t> stamp;
    uint32_t generation = 0;
};

// The size x size point-spread kernel, row offset outer: exp(-0.69314718 (r^2 + c^2) / sigma^2)
// normalised to sum 1 (sigma is the half width at half maximum).
std::vector<double> GaussianPSF(int32_t size, double sigma);

// The error function by the rational approximation with p = 0.3275911 (absolute error below
// 1.5e-7); the templates use it rather than std::erf so that weights repeat everywhere.
double RationalErf(double x);

// One frame's streak at time t, one pixel per step along the major axis, weights 1.
void GenerateMFtemplate(const Motion& motion, double t, double dt, double e, ImageShape shape,
                        PixelTemplate& out);

// The same streak sampled ten times per pixel of length (one sample at t for a streak shorter
// than a tenth of a pixel).
void GenerateMFsubtemplateLine(const Motion& motion, double t, double dt, double e, ImageShape shape,
                               LineSubTemplate& out);

// The streak convolved with a Gaussian spot of standard deviation 0.84932 sigma, in a window of
// `window` pixels about every point along it; weights normalised to the largest 1. A streak of
// zero length gives the spot itself (the limit of the streak's weights as the length goes to 0).
void GenerateMFtemplatePSFsubpixelFast(const Motion& motion, double t, double dt, double e, int32_t window,
                                       double sigma, ImageShape shape, PixelTemplate& out,
                                       TemplateWorkspace* workspace = nullptr);

// The area of interest of a point for its intensity: the pixels within 5 of the streak, weights 1.
void GenerateMFtemplateAOI(const Motion& motion, double t, double dt, double e, ImageShape shape,
                           PixelTemplate& out, TemplateWorkspace* workspace = nullptr);

// A template's amplitude on a whitened image X with inverse variance V: the mean signal
// sum X w / V, raised to 1.5 times the mean noise sum w sqrt(1 / V) when that is larger.
struct TemplateFit {
    double amplitude = 0.0;
    double noise = 0.0;
};
TemplateFit TemplateAmplitude(const double* X, const double* V, const PixelTemplate& templ);

// Sums of an image over the area's pixels in even and in odd rows.
struct FieldSums {
    double even = 0.0;
    double odd = 0.0;
};
FieldSums AOI_FieldSums(const double* image, int32_t cols, const PixelTemplate& area);

}  // namespace mfrefine
