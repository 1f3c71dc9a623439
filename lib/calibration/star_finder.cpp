// The star search: every position of the background-subtracted image, from the brightest down,
// that is still non-zero starts a star; its 7 x 7 window gives the centroid and shape, and is
// then cleared so that no pixel of it starts another star. One sort of all pixel positions
// replaces a search per star.
#include <cmath>
#include <cstdio>

#include "lib/calibration/star_finding.h"
#include "common/numeric/heap_sort.h"
#include "base/console.h"

namespace calibration {
namespace {

constexpr int kFrame = 13;     // pixels kept clear at every edge
constexpr int kBox = 3;        // half size of the centroid window

}  // namespace

bool CentroidWindowCutByTheEdge(const CalContext& ctx, double row, double col) {
    return CentroidWindowCutByTheEdge(ctx.rows, ctx.cols, row, col);
}

bool CentroidWindowCutByTheEdge(int rows, int cols, double row, double col) {
    // The window reaches kBox pixels beyond its peak, which lies within half a pixel of the
    // centroid when the window is whole.
    const double inner = kFrame + kBox + 0.5;
    return row < inner || row > rows - 1 - inner || col < inner || col > cols - 1 - inner;
}

void Sort_Pixel_Index(const uint16_t* values, int n, std::vector<int>& index) {
    index.resize(static_cast<size_t>(n));
    common::numeric::HeapSortIndex16(n, index.data(), values);
}

void SubtractBackground(CalContext& ctx, std::vector<uint16_t>& out, const std::vector<uint16_t>& background,
                        const std::vector<uint16_t>& image) {
    for (int r = 0; r < ctx.rows; ++r)
        for (int c = 0; c < ctx.cols; ++c) {
            size_t i = CalContext::At(r, c);
            out[i] = image[i] > background[i] ? static_cast<uint16_t>(image[i] - background[i]) : 0;
        }
}

void Find_Stars_Centroids(CalContext& ctx) {
    ctx.starCopy = ctx.star;
    ctx.backgroundCopy = ctx.background;
    std::vector<uint16_t> S(ctx.star.size(), 0);
    SubtractBackground(ctx, S, ctx.backgroundCopy, ctx.starCopy);
    os::ConsoleWrite("\n Finding stars and their centroids \n");
    const int rows = ctx.rows, cols = ctx.cols;
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c)
            if (r < kFrame || r >= rows - kFrame || c < kFrame || c >= cols - kFrame) S[CalContext::At(r, c)] = 0;

    std::vector<int> index;
    Sort_Pixel_Index(S.data(), kMaxRows * kMaxCols, index);
    // Only positions that were non-zero when sorted can start a star; they sort last.
    int nonZero = 0;
    for (uint16_t v : S) nonZero += v != 0;
    const int total = kMaxRows * kMaxCols;
    ctx.foundCount = 0;
    for (auto& f : ctx.found) f = FoundStar{};
    for (int k = total - 1; k >= total - nonZero && ctx.foundCount < kMaxFoundStars; --k) {
        const int position = index[static_cast<size_t>(k)];
        const int r = position / kMaxCols, c = position % kMaxCols;
        if (S[static_cast<size_t>(position)] == 0) continue;  // cleared by a brighter star
        int64_t sumI = 0, sumRow = 0, sumCol = 0;
        double mxx = 0, mxy = 0, myy = 0;
        for (int i = r - kBox; i <= r + kBox; ++i)
            for (int j = c - kBox; j <= c + kBox; ++j) {
                int64_t v = S[CalContext::At(i, j)];
                if (v == 0) continue;
                sumI += v;
                sumRow += i * v;
                sumCol += j * v;
                mxx += static_cast<double>((j - c) * (j - c)) * v;
                mxy += static_cast<double>((j - c) * (i - r)) * v;
                myy += static_cast<double>((i - r) * (i - r)) * v;
            }
        FoundStar& f = ctx.found[static_cast<size_t>(ctx.foundCount)];
        f.flag = 1;
        f.peakRow = static_cast<int16_t>(r);
        f.peakCol = static_cast<int16_t>(c);
        f.backgroundLevel = static_cast<int16_t>(ctx.backgroundCopy[CalContext::At(r, c)]);
        f.radius = 3;
        f.row = static_cast<double>(sumRow) / static_cast<double>(sumI);
        f.col = static_cast<double>(sumCol) / static_cast<double>(sumI);
        f.x = f.col - ctx.ccol;
        f.y = ctx.crow - f.row;
        mxx /= static_cast<double>(sumI);
        mxy /= static_cast<double>(sumI);
        myy /= static_cast<double>(sumI);
        double B = myy - mxx, C = std::sqrt(4.0 * mxy * mxy + B * B), D = myy + mxx;
        double a = std::sqrt(std::fabs((C + D) / 2.0)), b = std::sqrt(std::fabs((D - C) / 2.0));
        f.size = std::fabs(a + b) / 2.0;
        double half = std::fabs(a - b) / 2.0;
        f.axisRatio = (f.size + half) > 0.0 ? (f.size - half) / (f.size + half) : 999.9;
        double neighbours = 0.0;
        for (int i = r - 1; i <= r + 1; ++i)
            for (int j = c - 1; j <= c + 1; ++j)
                if (i != r || j != c) neighbours += S[CalContext::At(i, j)];
        neighbours /= 8.0;
        f.peakRatio = neighbours > 0.0 ? S[CalContext::At(r, c)] / neighbours : 999.9;
        ++ctx.foundCount;
        for (int i = r - kBox; i <= r + kBox; ++i)
            for (int j = c - kBox; j <= c + kBox; ++j) S[CalContext::At(i, j)] = 0;
    }
}

}  // namespace calibration
