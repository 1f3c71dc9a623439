// The SIMD kernels against the reference kernel, block after block: all four planes and the
// tie counter must be identical. The shapes cover SIMD groups with and without a scalar tail,
// pixel counts below one group, and even and odd block lengths (frames added in pairs, the
// last one alone); the caller's frame buffer is overwritten after every call.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "common/ff/ff_compression.h"

using common::ff::FFcompressionState;
using common::ff::FFkernel;
using common::ff::FFkernelAvailable;
using common::ff::FFkernelName;
using common::ff::FFproducts;
using common::ff::FFproductsFree;
using common::ff::FFproductsMade;
using common::ff::FFuseKernel;
using common::ff::MTPcompression_UChar_Compress;
using common::ff::MTPcompression_UChar_MemCleanup;
using common::ff::MTPcompression_UChar_MemReset;
using common::ff::MTPcompression_UChar_MemSetup;
using common::ff::MTPcompression_UChar_Products;

namespace {

// A frame mixing every case the kernels branch on: constant pixels (a tie in every frame),
// 0 and 255, noise around a background (frequent ties of the maximum), uniform values and a
// few bright moving spots.
class FrameMaker {
public:
    FrameMaker(int32_t rows, int32_t cols, uint32_t seed) : rows_(rows), cols_(cols), random_(seed) {
        kind_.resize(static_cast<size_t>(rows) * cols);
        std::uniform_int_distribution<int> pick(0, 9);
        for (auto& k : kind_) k = static_cast<uint8_t>(pick(random_));
    }

    void Next(std::vector<uint8_t>* frame, int32_t frameNumber) {
        frame->resize(kind_.size());
        std::normal_distribution<double> noise(0.0, 1.5);
        std::uniform_int_distribution<int> uniform(0, 255);
        for (size_t i = 0; i < kind_.size(); ++i) {
            int v = 0;
            switch (kind_[i]) {
                case 0: v = 77; break;
                case 1: v = 0; break;
                case 2: v = 255; break;
                case 3: v = uniform(random_); break;
                case 4: v = frameNumber % 3 == 0 ? 255 : 0; break;
                default: v = static_cast<int>(40.0 + noise(random_) + 0.5); break;
            }
            (*frame)[i] = static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v));
        }
        int32_t spot = (frameNumber * 7) % (rows_ * cols_);
        (*frame)[static_cast<size_t>(spot)] = 250;
    }

private:
    int32_t rows_, cols_;
    std::mt19937 random_;
    std::vector<uint8_t> kind_;
};

void ExpectSamePlanes(const FFcompressionState& a, const FFcompressionState& b, size_t n) {
    EXPECT_EQ(0, std::memcmp(a.maxpixel, b.maxpixel, n)) << "maxpixel";
    EXPECT_EQ(0, std::memcmp(a.maxframe, b.maxframe, n)) << "maxframe";
    EXPECT_EQ(0, std::memcmp(a.avepixel, b.avepixel, n)) << "avepixel";
    EXPECT_EQ(0, std::memcmp(a.stdpixel, b.stdpixel, n)) << "stdpixel";
    EXPECT_EQ(a.tieCounter, b.tieCounter) << "tie counter";
}

}  // namespace

TEST(FFFastPath, EverySimdKernelMatchesTheReferenceBitForBit) {
    struct Shape {
        int32_t rows, cols, frames, blocks;
    } shapes[] = {{37, 41, 8, 40}, {48, 64, 256, 3}, {3, 5, 256, 2}, {1, 33, 8, 20}, {20, 50, 9, 30}};
    int compared = 0;
    for (FFkernel fast : {FFkernel::SSE2, FFkernel::AVX2}) {
        if (!FFkernelAvailable(fast)) continue;
        for (const Shape& s : shapes) {
            SCOPED_TRACE(testing::Message() << FFkernelName(fast) << " " << s.rows << "x" << s.cols << " N=" << s.frames);
            FFcompressionState reference, candidate;
            MTPcompression_UChar_MemReset(&reference);
            MTPcompression_UChar_MemReset(&candidate);
            MTPcompression_UChar_MemSetup(s.rows, s.cols, s.frames, 1, 1, 0, 25.0, "/nonexistent/", &reference);
            MTPcompression_UChar_MemSetup(s.rows, s.cols, s.frames, 1, 1, 0, 25.0, "/nonexistent/", &candidate);
            ASSERT_TRUE(FFuseKernel(&reference, FFkernel::Reference));
            ASSERT_TRUE(FFuseKernel(&candidate, fast));
            FrameMaker maker(s.rows, s.cols, static_cast<uint32_t>(s.rows * 1000 + s.frames));
            std::vector<uint8_t> frame;
            size_t n = static_cast<size_t>(s.rows) * s.cols;
            for (int32_t k = 0; k < s.frames * s.blocks; ++k) {
                maker.Next(&frame, k);
                MTPcompression_UChar_Compress(s.rows, s.cols, frame.data(), k, &reference);
                MTPcompression_UChar_Compress(s.rows, s.cols, frame.data(), k, &candidate);
                if ((k + 1) % s.frames != 0) continue;
                ASSERT_EQ(MTPcompression_UChar_Products(&reference), FFproductsMade);
                ASSERT_EQ(MTPcompression_UChar_Products(&candidate), FFproductsMade);
                ExpectSamePlanes(reference, candidate, n);
                if (HasFailure()) return;
                // Nobody writes here: free the sets for the next block as a writer would.
                for (FFcompressionState* st : {&reference, &candidate})
                    for (FFproducts& set : st->products) set.stage = FFproductsFree;
                ++compared;
            }
            EXPECT_GT(reference.tieCounter, 1000) << "the content must exercise ties";
            MTPcompression_UChar_MemCleanup(&reference);
            MTPcompression_UChar_MemCleanup(&candidate);
        }
    }
    if (compared == 0) GTEST_SKIP() << "no SIMD kernel on this processor";
}
