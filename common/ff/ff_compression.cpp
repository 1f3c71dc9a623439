// The work record's life (set-up, release), the per-frame step and the block's products.
// The reference kernel below follows the accumulator rules word for word; the SIMD kernels
// (ff_kernels_x86.cpp) must match it bit for bit.
#include "common/ff/ff_compression.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "common/ff/ff_file.h"
#include "common/ff/ff_kernels.h"
#include "base/fatal.h"
#include "base/console.h"
#include "common/text/format.h"

namespace common::ff {

namespace {

// The tables are the same for every record: built once, shared, never written again.
struct FFtables {
    // 255 × 255 = 65025, so every square fits 16 bits.
    uint16_t squares[256];
    uint8_t squareRoots[65536];
    int16_t tieTable[65536];

    FFtables() {
        for (int i = 0; i < 256; ++i) squares[i] = static_cast<uint16_t>(i * i);
        int root = 0;
        for (int i = 0; i < 65536; ++i) {
            while ((root + 1) * (root + 1) <= i) ++root;
            squareRoots[i] = static_cast<uint8_t>(root);
        }
        // Overrides the computed 0, so a zero variance gives a deviation of 1.
        squareRoots[0] = 1;
        // g runs through a full-period sequence mod 32749; 32749 / (g + 1) makes the j-th tie
        // replace the chosen frame with a likelihood close to 1/j.
        int32_t g = 1;
        for (int i = 0; i < 65536; ++i) {
            // g stays below 32749, so g × 32719 stays under about 1.07e9 and fits int32. g + 1
            // runs from 1 to 32749, so each entry lies between 1 and 32749 and fits int16.
            g = (g * 32719 + 3) % 32749;
            tieTable[i] = static_cast<int16_t>(32749.0 / (g + 1));
        }
    }
};

const FFtables& Tables() {
    // A function-local static, built on the first call with C++'s thread-safe initialisation and
    // then shared by every record.
    static const FFtables tables;
    return tables;
}

constexpr size_t kAlign = 64;

// Rounds up to a multiple of 64: 100 gives 128, and 64 stays 64.
size_t AlignUp(size_t n) { return (n + kAlign - 1) / kAlign * kAlign; }

void* AllocateOrExit(size_t bytes) {
    // aligned_alloc needs a size that is a multiple of the alignment, hence AlignUp; a request of
    // 0 bytes is raised to one 64-byte block.
    void* block = std::aligned_alloc(kAlign, AlignUp(bytes == 0 ? 1 : bytes));
    if (block == nullptr) os::FatalExit(" ERROR:  Memory not allocated in MTPcompression_UChar_MemSetup", 1, 10.0);
    return block;
}

size_t PixelCount(const FFcompressionState* state) {
    return static_cast<size_t>(state->rows) * static_cast<size_t>(state->cols);
}

// Frees any earlier accumulators and clears both layouts first, so after a kernel switch only the
// chosen kernel's layout holds pointers.
void AllocateAccumulators(FFcompressionState* state, FFkernel kernel) {
    std::free(state->accumulatorAllocation);
    state->accumulatorAllocation = nullptr;
    state->accumulators = nullptr;
    state->planes = FFaccumulatorPlanes{};
    size_t n = PixelCount(state);
    if (kernel == FFkernel::Reference) {
        state->accumulatorAllocation = AllocateOrExit(n * sizeof(FFpixelAccumulator));
        state->accumulators = static_cast<FFpixelAccumulator*>(state->accumulatorAllocation);
        std::memset(state->accumulators, 0, n * sizeof(FFpixelAccumulator));
    } else {
        // Every plane starts on a 64-byte boundary, so the kernels may use aligned loads.
        size_t sumBytes = AlignUp(n * 2), squareBytes = AlignUp(n * 4), byteBytes = AlignUp(n);
        // n / 16 + 1 words: with n = 100 that is 7 words, 56 bytes, rounded to 64.
        size_t deferredBytes = AlignUp((n / 16 + 1) * sizeof(uint64_t));
        // One 2-byte plane, one 4-byte plane and seven byte planes (four largest, frameOfMaximum,
        // tieCount, heldFrame), then the deferred list.
        size_t total = sumBytes + squareBytes + 7 * byteBytes + deferredBytes;
        auto* base = static_cast<uint8_t*>(AllocateOrExit(total));
        std::memset(base, 0, total);
        state->accumulatorAllocation = base;
        state->planes.sum = reinterpret_cast<uint16_t*>(base);
        state->planes.sumOfSquares = reinterpret_cast<uint32_t*>(base + sumBytes);
        uint8_t* bytes = base + sumBytes + squareBytes;
        for (int k = 0; k < 4; ++k) state->planes.largest[k] = bytes + k * byteBytes;
        state->planes.frameOfMaximum = bytes + 4 * byteBytes;
        state->planes.tieCount = bytes + 5 * byteBytes;
        state->planes.heldFrame = bytes + 6 * byteBytes;
        // -1 means no frame is held back.
        state->planes.heldIndex = -1;
        state->planes.deferredTies = reinterpret_cast<uint64_t*>(bytes + 7 * byteBytes);
    }
    state->kernel = kernel;
}

// The block's first frame replaces, rather than adds to, whatever the previous block left: it is
// the only sample, so it is the maximum at frame 0 with a tie count of 1.
void SeedBlock(const uint8_t* frame, FFcompressionState* state) {
    size_t n = PixelCount(state);
    if (state->kernel == FFkernel::Reference) {
        for (size_t i = 0; i < n; ++i) {
            FFpixelAccumulator& a = state->accumulators[i];
            uint8_t p = frame[i];
            a.sum = p;
            a.sumOfSquares = state->squares[p];
            a.largest[0] = p;
            a.largest[1] = a.largest[2] = a.largest[3] = 0;
            a.frameOfMaximum = 0;
            a.tieCount = 1;
        }
        return;
    }
    const FFaccumulatorPlanes& a = state->planes;
    for (size_t i = 0; i < n; ++i) {
        a.sum[i] = frame[i];
        a.sumOfSquares[i] = state->squares[frame[i]];
    }
    std::memcpy(a.largest[0], frame, n);
    for (int k = 1; k < 4; ++k) std::memset(a.largest[k], 0, n);
    std::memset(a.frameOfMaximum, 0, n);
    // memset writes the byte 1 into every entry, which is the wanted count for a byte plane.
    std::memset(a.tieCount, 1, n);
}

// Frame index b (1..N-1): the rules exactly as the accumulator is defined.
int32_t UpdateReference(const uint8_t* frame, FFpixelAccumulator* acc, size_t n, uint8_t b,
                        const uint16_t* squares, const int16_t* tieTable, int32_t counter) {
    // Each pixel is independent; only the tie counter carries from one pixel to the next.
    for (size_t i = 0; i < n; ++i) {
        FFpixelAccumulator& a = acc[i];
        uint8_t p = frame[i];
        // 256 frames of 255 sum to 65280, so the 16-bit sum does not wrap within a block of at
        // most 256 frames.
        a.sum = static_cast<uint16_t>(a.sum + p);
        a.sumOfSquares += squares[p];
        // A value below the fourth largest changes only the two sums.
        if (p < a.largest[3]) continue;
        // A new maximum shifts the list down, takes this frame as the frame of maximum and
        // restarts the tie count.
        if (p > a.largest[0]) {
            a.largest[3] = a.largest[2];
            a.largest[2] = a.largest[1];
            a.largest[1] = a.largest[0];
            a.largest[0] = p;
            a.frameOfMaximum = b;
            a.tieCount = 1;
        } else if (p == a.largest[0]) {
            a.largest[3] = a.largest[2];
            a.largest[2] = a.largest[1];
            a.largest[1] = a.largest[0];
            counter = (counter + 1) % 65536;
            a.tieCount = static_cast<uint8_t>(a.tieCount + 1);
            if (a.tieCount <= tieTable[counter]) a.frameOfMaximum = b;
        } else if (p > a.largest[3]) {
            // Equal values go below the one already listed; the smallest falls out.
            if (p > a.largest[1]) {
                a.largest[3] = a.largest[2];
                a.largest[2] = a.largest[1];
                a.largest[1] = p;
            } else if (p > a.largest[2]) {
                a.largest[3] = a.largest[2];
                a.largest[2] = p;
            } else {
                a.largest[3] = p;
            }
        }
    }
    // Returned so the caller can keep the table position for the next frame and block.
    return counter;
}

// One pixel's mean and deviation without its four largest samples.
inline void PixelProducts(uint16_t sum, uint32_t sumOfSquares, const uint8_t largest[4], int32_t frames,
                          const uint16_t* squares, const uint8_t* squareRoots, uint8_t* ave, uint8_t* std) {
    // The sum holds the four largest samples, so removing them leaves the other frames − 4
    // samples; with fewer than four real samples the unused slots are 0.
    uint16_t s1 = static_cast<uint16_t>(sum - largest[0] - largest[1] - largest[2] - largest[3]);
    uint32_t s2 = sumOfSquares - squares[largest[0]] - squares[largest[1]] - squares[largest[2]] -
                  squares[largest[3]];
    // MemSetup keeps frames at 8 or more, so both divisors are positive.
    double mean = static_cast<double>(s1) / static_cast<double>(frames - 4);
    *ave = static_cast<uint8_t>(static_cast<int32_t>(mean + 0.5));
    // Sample variance of the remaining samples. Example with frames = 8 and remaining 10, 10, 12,
    // 12: s1 = 44, mean = 11, s2 = 488, and (488 − 484) / 3 = 1.33. ave is 11 and the deviation is
    // squareRoots[1] = 1.
    double variance = (static_cast<double>(s2) - static_cast<double>(s1) * mean) / static_cast<double>(frames - 5);
    // Truncation toward zero: a rounding-negative variance gives entry 0, which is 1.
    int32_t index = static_cast<int32_t>(variance);
    if (index < 0) index = 0;
    // Clamped to the table's 65536 entries.
    if (index > 65535) index = 65535;
    *std = squareRoots[index];
}

// Single-frame SIMD update; any kernel other than AVX2 goes through SSE2, and only SIMD records
// reach this path.
int32_t AddOneFrame(const uint8_t* frame, FFcompressionState* state, uint8_t b) {
    size_t n = PixelCount(state);
    if (state->kernel == FFkernel::AVX2)
        return kernels::UpdatePlanesAVX2(frame, state->planes, n, b, state->tieTable, state->tieCounter);
    return kernels::UpdatePlanesSSE2(frame, state->planes, n, b, state->tieTable, state->tieCounter);
}

// Adds a frame the SIMD kernels still hold, so the accumulators and the tie counter are those
// of every frame handed over.
void TakeInHeldFrame(FFcompressionState* state) {
    FFaccumulatorPlanes& a = state->planes;
    if (state->kernel == FFkernel::Reference || a.heldIndex < 0) return;
    state->tieCounter = AddOneFrame(a.heldFrame, state, static_cast<uint8_t>(a.heldIndex));
    a.heldIndex = -1;
}

// Frame index b (1..N-1) through a SIMD kernel: held until its successor arrives, then the two
// go through the accumulators in one pass. The block's last frame is never held.
void AddFrameSimd(const uint8_t* frame, FFcompressionState* state, int32_t b) {
    FFaccumulatorPlanes& a = state->planes;
    size_t n = PixelCount(state);
    // The held frame is the direct predecessor, so both go through one pair pass.
    if (a.heldIndex >= 0 && a.heldIndex + 1 == b) {
        auto b1 = static_cast<uint8_t>(a.heldIndex);
        state->tieCounter =
            state->kernel == FFkernel::AVX2
                ? kernels::UpdatePairAVX2(a.heldFrame, frame, a, n, b1, state->tieTable, state->tieCounter)
                : kernels::UpdatePairSSE2(a.heldFrame, frame, a, n, b1, state->tieTable, state->tieCounter);
        a.heldIndex = -1;
        return;
    }
    // A held frame whose successor did not follow is added alone first, keeping the frames in
    // order.
    TakeInHeldFrame(state);
    // The block's last frame is added at once, so the accumulators are complete when Products
    // runs.
    if (b == state->framesPerBlock - 1) {
        state->tieCounter = AddOneFrame(frame, state, static_cast<uint8_t>(b));
        return;
    }
    // Copied because the caller may reuse its frame buffer once Compress returns.
    std::memcpy(a.heldFrame, frame, n);
    a.heldIndex = b;
}

// Picks the free set with the lowest block number, so the older set is filled first; returns null
// when both sets are taken.
FFproducts* FreeProductSet(FFcompressionState* state) {
    FFproducts* best = nullptr;
    for (FFproducts& set : state->products) {
        if (set.stage.load(std::memory_order_acquire) != FFproductsFree) continue;
        if (best == nullptr || set.block < best->block) best = &set;
    }
    return best;
}

void PointPlanesAt(FFcompressionState* state, const FFproducts& set) {
    state->maxpixel = set.maxpixel;
    state->maxframe = set.maxframe;
    state->avepixel = set.avepixel;
    state->stdpixel = set.stdpixel;
}

// Counts each byte value and returns the smallest value whose running count exceeds n / 2. For 1,
// 2, 3, 4, half is 2 and the answer is 3. When n = 0 no count exceeds 0 and 255 is returned.
uint8_t PlaneMedian(const uint8_t* plane, size_t n) {
    size_t histogram[256] = {};
    for (size_t i = 0; i < n; ++i) ++histogram[plane[i]];
    size_t half = n / 2, cumulative = 0;
    for (int v = 0; v < 256; ++v) {
        cumulative += histogram[v];
        if (cumulative > half) return static_cast<uint8_t>(v);
    }
    return 255;
}

}  // namespace

const char* FFkernelName(FFkernel kernel) {
    switch (kernel) {
        case FFkernel::Reference: return "reference";
        case FFkernel::SSE2: return "sse2";
        case FFkernel::AVX2: return "avx2";
    }
    return "?";
}

bool FFkernelAvailable(FFkernel kernel) {
    switch (kernel) {
        case FFkernel::Reference: return true;
        case FFkernel::SSE2: return kernels::HaveSSE2();
        case FFkernel::AVX2: return kernels::HaveAVX2();
    }
    return false;
}

FFkernel FFdefaultKernel() {
    // Evaluated once per process. A forced name must match exactly and name an available kernel;
    // otherwise the fastest available kernel is used.
    static const FFkernel chosen = [] {
        if (const char* forced = std::getenv("ORVI_FF_KERNEL")) {
            for (FFkernel k : {FFkernel::Reference, FFkernel::SSE2, FFkernel::AVX2})
                if (std::strcmp(forced, FFkernelName(k)) == 0 && FFkernelAvailable(k)) return k;
        }
        if (FFkernelAvailable(FFkernel::AVX2)) return FFkernel::AVX2;
        if (FFkernelAvailable(FFkernel::SSE2)) return FFkernel::SSE2;
        return FFkernel::Reference;
    }();
    return chosen;
}

bool FFuseKernel(FFcompressionState* state, FFkernel kernel) {
    // A held frame is taken in under the old kernel first, so the tie counter advances as if the
    // frame had been added normally.
    if (!FFkernelAvailable(kernel) || state->allocation == nullptr) return false;
    TakeInHeldFrame(state);
    AllocateAccumulators(state, kernel);
    return true;
}

// Only clears pointers and marks both sets free; nothing is freed, so calling it on a set-up
// record loses its buffers.
void MTPcompression_UChar_MemReset(FFcompressionState* state) {
    state->maxpixel = state->maxframe = state->avepixel = state->stdpixel = nullptr;
    for (FFproducts& set : state->products) {
        set.maxpixel = set.maxframe = set.avepixel = set.stdpixel = nullptr;
        set.stage.store(FFproductsFree);
        set.block = 0;
    }
    state->accumulators = nullptr;
    state->planes = FFaccumulatorPlanes{};
    state->squares = nullptr;
    state->squareRoots = nullptr;
    state->tieTable = nullptr;
    state->frameIndex = state->frameStarts = state->frameCounts = nullptr;
    state->allocation = nullptr;
    state->accumulatorAllocation = nullptr;
}

void MTPcompression_UChar_MemCleanup(FFcompressionState* state) {
    std::free(state->allocation);
    std::free(state->accumulatorAllocation);
    // The kernel choice survives the reset.
    FFkernel kernel = state->kernel;
    MTPcompression_UChar_MemReset(state);
    state->kernel = kernel;
}

void MTPcompression_UChar_MemSetup(int32_t rows, int32_t cols, int32_t framesPerBlock, int32_t camera,
                                   int32_t decimation, int32_t interleave, double frameRate, const char* folder,
                                   FFcompressionState* state) {
    // Frees any earlier buffers, so setting up a record again does not keep the old allocation.
    MTPcompression_UChar_MemCleanup(state);
    state->version = -1;
    std::snprintf(state->folder, sizeof state->folder, "%s", folder != nullptr ? folder : "./");

    if (framesPerBlock < 8 || framesPerBlock > 256)
        os::FatalExit(" ERROR:  Totalframes must be between 8 and 256 in MTPcompression_UChar_MemSetup", 1, 10.0);
    if (rows < 1 || cols < 1)
        os::FatalExit(" ERROR:  Memory not allocated in MTPcompression_UChar_MemSetup", 1, 10.0);

    state->frameRate = frameRate;
    state->rows = rows;
    state->framesPerBlock = framesPerBlock;
    state->cols = cols;
    state->camera = camera;
    state->decimation = decimation;
    state->interleave = interleave;

    // Two product sets (8 planes), the frame index, its starts and counts: one block.
    size_t n = PixelCount(state);
    // Every plane is padded to 64 bytes, which keeps each later region aligned.
    size_t plane = AlignUp(n);
    size_t indexBytes = AlignUp(n * sizeof(int32_t));
    size_t perFrame = AlignUp(static_cast<size_t>(framesPerBlock) * sizeof(int32_t));
    size_t total = 8 * plane + indexBytes + 2 * perFrame;
    auto* base = static_cast<uint8_t*>(AllocateOrExit(total));
    std::memset(base, 0, total);
    state->allocation = base;
    for (int s = 0; s < 2; ++s) {
        FFproducts& set = state->products[s];
        // Set s takes planes 4s to 4s + 3: set 0 takes 0 to 3, and set 1 takes 4 to 7.
        set.maxpixel = base + (4 * s + 0) * plane;
        set.maxframe = base + (4 * s + 1) * plane;
        set.avepixel = base + (4 * s + 2) * plane;
        set.stdpixel = base + (4 * s + 3) * plane;
        set.path[0] = set.name[0] = '\0';
        set.block = 0;
        set.stage.store(FFproductsFree, std::memory_order_release);
    }
    // Until a block is made, the record's planes point at set 0's zeroed planes.
    PointPlanesAt(state, state->products[0]);
    state->frameIndex = reinterpret_cast<int32_t*>(base + 8 * plane);
    state->frameStarts = reinterpret_cast<int32_t*>(base + 8 * plane + indexBytes);
    state->frameCounts = reinterpret_cast<int32_t*>(base + 8 * plane + indexBytes + perFrame);
    state->blocksMade = 0;

    const FFtables& tables = Tables();
    state->squares = tables.squares;
    state->squareRoots = tables.squareRoots;
    state->tieTable = tables.tieTable;

    // The table pointers are already in place, because seeding a block reads squares.
    AllocateAccumulators(state, FFdefaultKernel());

    std::snprintf(state->path, sizeof state->path, " ");
    std::snprintf(state->name, sizeof state->name, " ");
    state->tieCounter = 0;
    state->globalMean = state->globalSigma = 0;
}

void MTPcompression_UChar_Compress(int32_t rows, int32_t cols, const uint8_t* frame, int32_t frameNumber,
                                   FFcompressionState* state) {
    if (rows != state->rows || cols != state->cols)
        os::FatalExit("Mismatch of number of rows or columns in call to MTPcompression_UChar_Compress ", 1, 10.0);
    // b is the position within the block. At b = 0 the accumulators are reseeded, so Products must
    // have run on the block before.
    int32_t b = frameNumber % state->framesPerBlock;
    if (b == 0) {
        TakeInHeldFrame(state);  // an unfinished block's last frame still counts its ties
        MTPcompression_UChar_FilenameBuild(state, frameNumber);
        SeedBlock(frame, state);
        return;
    }
    // The reference kernel adds every frame at once, with no holding back.
    if (state->kernel == FFkernel::Reference) {
        state->tieCounter = UpdateReference(frame, state->accumulators, PixelCount(state), static_cast<uint8_t>(b),
                                            state->squares, state->tieTable, state->tieCounter);
        return;
    }
    AddFrameSimd(frame, state, b);
}

int MTPcompression_UChar_Products(FFcompressionState* state) {
    // A held frame is taken in first, so the products cover every frame handed over.
    TakeInHeldFrame(state);
    FFproducts* set = FreeProductSet(state);
    if (set == nullptr) {
        os::ConsoleWrite(common::text::Format(
            "WARNING ===> FF writer still holds two blocks, block %s not made in MTPcompression_UChar_Products\n",
            state->name));
        // The block's accumulators are left as they are, but the next block's first frame reseeds
        // them.
        return FFproductsWriterBehind;
    }
    std::snprintf(set->path, sizeof set->path, "%s", state->path);
    std::snprintf(set->name, sizeof set->name, "%s", state->name);

    size_t n = PixelCount(state);
    int32_t frames = state->framesPerBlock;
    if (state->kernel == FFkernel::Reference) {
        for (size_t i = 0; i < n; ++i) {
            const FFpixelAccumulator& a = state->accumulators[i];
            set->maxpixel[i] = a.largest[0];
            set->maxframe[i] = a.frameOfMaximum;
            PixelProducts(a.sum, a.sumOfSquares, a.largest, frames, state->squares, state->squareRoots,
                          &set->avepixel[i], &set->stdpixel[i]);
        }
    } else {
        const FFaccumulatorPlanes& a = state->planes;
        // The maximum and its frame are copied as they are; only the mean and deviation are
        // computed.
        std::memcpy(set->maxpixel, a.largest[0], n);
        std::memcpy(set->maxframe, a.frameOfMaximum, n);
        for (size_t i = 0; i < n; ++i) {
            uint8_t largest[4] = {a.largest[0][i], a.largest[1][i], a.largest[2][i], a.largest[3][i]};
            PixelProducts(a.sum[i], a.sumOfSquares[i], largest, frames, state->squares, state->squareRoots,
                          &set->avepixel[i], &set->stdpixel[i]);
        }
    }
    // Block numbers start at 1 after set-up and rise by one per set made.
    set->block = ++state->blocksMade;
    PointPlanesAt(state, *set);
    // The release store makes the planes, path and name visible before the stage reads as waiting.
    set->stage.store(FFproductsWaiting, std::memory_order_release);
    return FFproductsMade;
}

// Counting sort of pixel indices by maxframe. Example with maxframe [2, 0, 2]: counts [1, 0, 2],
// starts [0, 1, 1, 3], and the index becomes [1, 0, 2].
void MTPcompression_UChar_FrameIndex(FFcompressionState* state) {
    size_t n = PixelCount(state);
    int32_t frames = state->framesPerBlock;
    int32_t* counts = state->frameCounts;
    int32_t* starts = state->frameStarts;
    std::memset(counts, 0, sizeof(int32_t) * frames);
    size_t damaged = 0;
    for (size_t i = 0; i < n; ++i) {
        // A byte can hold values of N or more when N is below 256; such pixels are only counted.
        if (state->maxframe[i] < frames) ++counts[state->maxframe[i]];
        else ++damaged;
    }
    starts[0] = 0;
    for (int32_t f = 1; f < frames; ++f) starts[f] = starts[f - 1] + counts[f - 1];
    // The counts are reused as each frame's fill position within its slice.
    std::memset(counts, 0, sizeof(int32_t) * frames);
    for (size_t i = 0; i < n; ++i) {
        int32_t f = state->maxframe[i];
        if (f >= frames) continue;  // a damaged file: the index has no place for it
        state->frameIndex[starts[f] + counts[f]] = static_cast<int32_t>(i);
        ++counts[f];
    }
    if (damaged > 0) {
        os::ConsoleWrite(
            common::text::Format("WARNING ===> %zu pixels have a maxframe of %d or more, left out of the frame index in "
                                 "MTPcompression_UChar_FrameIndex\n             %s\n",
                                 damaged, frames, state->path));
    }
}

void MTPcompression_UChar_GlobalMean(FFcompressionState* state) {
    // The median of avepixel, not its mean.
    state->globalMean = PlaneMedian(state->avepixel, PixelCount(state));
}

void MTPcompression_UChar_GlobalSigma(FFcompressionState* state) {
    state->globalSigma = PlaneMedian(state->stdpixel, PixelCount(state));
}

}  // namespace common::ff
