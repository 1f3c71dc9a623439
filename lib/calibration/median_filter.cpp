// The background: a 15 x 15 running "middle half" mean. Instead of sorting every window, the
// window's values are kept as a histogram (fine bins of one value, coarse bins of 256 values
// with their sums) that is updated by one column per step; the sum of the k smallest values is
// then a short walk over the bins. The result equals the mean of ranks 56 to 168 of each sorted
// window exactly.
#include <cstdio>
#include <vector>

#include "lib/calibration/cal_exit.h"
#include "lib/calibration/star_finding.h"
#include "base/console.h"

namespace calibration {
namespace {

constexpr int kHalf = 7;
constexpr int kWindow = 2 * kHalf + 1;   // 15
constexpr int kLowRank = 56, kHighRank = 168;

class WindowHistogram {
public:
    WindowHistogram() : fine_(65536, 0), coarseCount_(256, 0), coarseSum_(256, 0) {}
    void Add(uint16_t v) {
        ++fine_[v];
        ++coarseCount_[v >> 8];
        coarseSum_[v >> 8] += v;
        ++count_;
    }
    void Remove(uint16_t v) {
        --fine_[v];
        --coarseCount_[v >> 8];
        coarseSum_[v >> 8] -= v;
        --count_;
    }
    int Count() const { return count_; }
    // Sum of the k smallest values held.
    int64_t SmallestSum(int k) const {
        int64_t sum = 0;
        int taken = 0, bin = 0;
        while (taken < k && taken + coarseCount_[bin] <= k) {
            taken += coarseCount_[bin];
            sum += coarseSum_[bin];
            ++bin;
        }
        for (int v = bin * 256; taken < k; ++v) {
            int take = fine_[v] < k - taken ? fine_[v] : k - taken;
            sum += static_cast<int64_t>(take) * v;
            taken += take;
        }
        return sum;
    }
    void Clear() {
        std::fill(fine_.begin(), fine_.end(), 0);
        std::fill(coarseCount_.begin(), coarseCount_.end(), 0);
        std::fill(coarseSum_.begin(), coarseSum_.end(), 0);
        count_ = 0;
    }

private:
    std::vector<int> fine_;
    std::vector<int> coarseCount_;
    std::vector<int64_t> coarseSum_;
    int count_ = 0;
};

}  // namespace

void MedianFilterImage(const uint16_t* image, uint16_t* background, int rows, int cols, int stride) {
    WindowHistogram window;
    auto at = [&](int r, int c) { return static_cast<size_t>(r) * stride + c; };
    for (int r = kHalf; r <= rows - kHalf - 1; ++r) {
        window.Clear();
        for (int dr = -kHalf; dr <= kHalf; ++dr)
            for (int c = 0; c < kWindow; ++c) window.Add(image[at(r + dr, c)]);
        for (int c = kHalf; c <= cols - kHalf - 1; ++c) {
            if (c > kHalf) {
                for (int dr = -kHalf; dr <= kHalf; ++dr) window.Remove(image[at(r + dr, c - kHalf - 1)]);
                if (window.Count() != kWindow * kWindow - kWindow) {
                    os::ConsoleWrite(" problem in median sorting routine Median_Filter_Sort\n");
                    CalibrationFatalExit("");
                }
                for (int dr = -kHalf; dr <= kHalf; ++dr) window.Add(image[at(r + dr, c + kHalf)]);
            }
            int64_t middle = window.SmallestSum(kHighRank + 1) - window.SmallestSum(kLowRank);
            background[at(r, c)] = static_cast<uint16_t>(middle / (kHighRank - kLowRank + 1));
        }
        for (int c = 0; c < kHalf; ++c) background[at(r, c)] = background[at(r, kHalf)];
        for (int c = cols - kHalf; c < cols; ++c) background[at(r, c)] = background[at(r, cols - kHalf - 1)];
    }
    for (int r = 0; r < kHalf; ++r)
        for (int c = 0; c < cols; ++c) background[at(r, c)] = background[at(kHalf, c)];
    for (int r = rows - kHalf; r < rows; ++r)
        for (int c = 0; c < cols; ++c) background[at(r, c)] = background[at(rows - kHalf - 1, c)];
}

void Median_Filter_Sort(CalContext& ctx) {
    MedianFilterImage(ctx.star.data(), ctx.background.data(), ctx.rows, ctx.cols, kMaxCols);
}

}  // namespace calibration
