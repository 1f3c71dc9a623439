#pragma once
// Temporal-pixel compression: every block of N consecutive frames of one camera (N = 8..256)
// is reduced, pixel by pixel, to four byte planes: the largest value (maxpixel), the frame
// that holds it (maxframe), and the mean (avepixel) and standard deviation (stdpixel) of the
// pixel's samples once its four largest are set aside. The FF file of common/ff/ff_file.h
// stores those planes; its reader fills the same work record.
//
// Calling order for compression:
//   FFcompressionState state;                 // members start cleared
//   MTPcompression_UChar_MemReset(&state);    // once, for a record that was never set up
//   MTPcompression_UChar_MemSetup(rows, cols, N, camera, decimation, interleave, rate, folder, &state);
//   for k = 0, 1, 2, ...:
//       MTPcompression_UChar_Compress(rows, cols, frame, k, &state);   // k % N == 0 names the block
//       if ((k + 1) % N == 0) MTPcompression_UChar_Products(&state);  // block finished
//   MTPcompression_UChar_FileWrite(&state, &name);                     // common/ff/ff_file.h
//   MTPcompression_UChar_MemCleanup(&state);
//
// Compression thread and writer thread
// ------------------------------------
// A block's products live in one of two product sets (FFproducts), each with its own four
// planes, path and name. `MTPcompression_UChar_Products` fills a set that the writer does not
// hold and marks it waiting; `MTPcompression_UChar_FileWrite` takes the oldest waiting set,
// writes it, reports the name it wrote and gives the set back. So the products of block k + 1
// never overwrite the planes, path or name of block k while it is being written, whatever the
// writer's delay, and the writer never needs the record's path or name fields (which the next
// block renames). The only shared data are each set's stage, an atomic: no lock is needed.
// If the writer still holds both sets when a block ends (two blocks behind), Products makes
// nothing, says so and returns FFproductsWriterBehind; the block is lost, no written data is.
//
//   compression thread, frame k handed over:           writer thread, write event set:
//     MTPcompression_UChar_Compress(.., k, &state);       log MTPcompression_UChar_NextWriteName(&state)
//     if ((k + 1) % N == 0)                               std::string name;
//         MTPcompression_UChar_Products(&state);          if (MTPcompression_UChar_FileWrite(&state, &name)
//         then wait (at most a minute) while the                == FFwriteDone)
//         write event is still set                            add name to the list of written files
//     if ((k + 1) % N == 1 && k > N - 3)                  // FFwriteFailed: nothing to hand on
//         set the write event                             reset the write event
// The record's own path and name belong to the compression thread (the next block's name);
// the writer uses only what FileWrite and NextWriteName give it.
//
// Speed: the per-frame step has a plain reference kernel and SIMD kernels (SSE2, and AVX2
// where the processor has it), chosen at run time, that give bit-identical planes and the same
// tie counter. ORVI_FF_KERNEL=reference|sse2|avx2 forces one (for comparisons).
#include <atomic>
#include <cstddef>
#include <cstdint>

namespace common::ff {

// One pixel's running state within a block (reference kernel layout, one record per pixel).
struct FFpixelAccumulator {
    uint16_t sum;           // sum of the pixel's values so far (at most 256 x 255)
    uint32_t sumOfSquares;  // sum of their squares
    uint8_t largest[4];     // four largest values so far, largest first
    uint8_t frameOfMaximum; // index within the block of the frame chosen as holding the maximum
    uint8_t tieCount;       // frames so far equal to the maximum; 8 bits, wraps 255 -> 0
};

// Which per-frame kernel a record uses.
enum class FFkernel { Reference, SSE2, AVX2 };

// The accumulators of the SIMD kernels: one plane per field, row-major (same meaning as
// FFpixelAccumulator). To halve the memory traffic the SIMD kernels add frames in pairs: a
// frame may be held back (copied) until the next one arrives; the next block's first frame,
// MTPcompression_UChar_Products and FFuseKernel take a held frame in, so the products and the
// tie counter after a block are exactly the reference's.
struct FFaccumulatorPlanes {
    uint16_t* sum = nullptr;
    uint32_t* sumOfSquares = nullptr;
    uint8_t* largest[4] = {nullptr, nullptr, nullptr, nullptr};
    uint8_t* frameOfMaximum = nullptr;
    uint8_t* tieCount = nullptr;
    uint8_t* heldFrame = nullptr;         // copy of a frame not yet added
    int32_t heldIndex = -1;               // its index within the block, -1 when none is held
    uint64_t* deferredTies = nullptr;     // work list of a pair: ties of its second frame
};

enum FFproductsStage : int {
    FFproductsFree = 0,     // may be filled by the next products
    FFproductsWaiting = 1,  // made, waiting for the writer
    FFproductsWriting = 2,  // held by the writer
};

constexpr int FFpathSize = 1024;  // folder and path fields (Linux paths outgrow 256)
constexpr int FFnameSize = 64;    // bare FF names are 37 or 41 characters

// One finished block as handed to the writer.
struct FFproducts {
    uint8_t* maxpixel = nullptr;
    uint8_t* maxframe = nullptr;
    uint8_t* avepixel = nullptr;
    uint8_t* stdpixel = nullptr;
    char path[FFpathSize] = {};  // path of the block's FF file
    char name[FFnameSize] = {};  // its bare name
    int64_t block = 0;           // 1 for the first block made after set-up, then 2, 3, ...
    std::atomic<int> stage{FFproductsFree};
};

// Per camera stream (capture) or per file being read. Not copyable: it owns its buffers.
struct FFcompressionState {
    int32_t version = -1;        // written as the FF header's first word
    int32_t camera = 0;          // from the set-up, or from the name of a file read
    int32_t firstFrame = 0;      // first frame number of a file read (set by the reader only)
    int32_t framesPerBlock = 0;  // N
    int32_t rows = 0;
    int32_t cols = 0;
    int32_t decimation = 1;
    int32_t interleave = 0;
    double frameRate = 0.0;  // Hz

    char folder[FFpathSize] = {};  // output folder ending with '/', "./" when none is given
    char path[FFpathSize] = {};    // the block being compressed (or the file read); " " after set-up
    char name[FFnameSize] = {};    // its bare name; " " after set-up

    // The newest products (pointing into one of the product sets), or the planes of a file read.
    uint8_t* maxpixel = nullptr;
    uint8_t* maxframe = nullptr;
    uint8_t* avepixel = nullptr;
    uint8_t* stdpixel = nullptr;
    FFproducts products[2];
    int64_t blocksMade = 0;

    FFkernel kernel = FFkernel::Reference;
    FFpixelAccumulator* accumulators = nullptr;  // reference kernel only
    FFaccumulatorPlanes planes;                  // SIMD kernels only

    const uint16_t* squares = nullptr;     // [256] i x i
    const uint8_t* squareRoots = nullptr;  // [65536] integer square root, entry 0 = 1
    const int16_t* tieTable = nullptr;     // [65536] thresholds of the frame-of-maximum choice
    int32_t tieCounter = 0;                // position in the tie table, kept across blocks

    int32_t* frameIndex = nullptr;   // [rows x cols] pixel indices grouped by maxframe
    int32_t* frameStarts = nullptr;  // [N]
    int32_t* frameCounts = nullptr;  // [N]
    uint8_t globalMean = 0;          // median of avepixel (after reading)
    uint8_t globalSigma = 0;         // median of stdpixel (after reading)

    void* allocation = nullptr;             // holds the product sets and the frame index
    void* accumulatorAllocation = nullptr;  // holds the accumulators of the record's kernel

    FFcompressionState() = default;
    FFcompressionState(const FFcompressionState&) = delete;
    FFcompressionState& operator=(const FFcompressionState&) = delete;
};

// Clears the buffer pointers of a record without freeing (before its first set-up).
void MTPcompression_UChar_MemReset(FFcompressionState* state);

// (Re)allocates and initialises a record. Frames per block outside 8..256 and a failed
// allocation end the program (exit code 1). folder may be null ("./").
void MTPcompression_UChar_MemSetup(int32_t rows, int32_t cols, int32_t framesPerBlock, int32_t camera,
                                   int32_t decimation, int32_t interleave, double frameRate,
                                   const char* folder, FFcompressionState* state);

// Frees every buffer of a record and clears its pointers.
void MTPcompression_UChar_MemCleanup(FFcompressionState* state);

// Adds frame number k (the stream's running counter, from 0) to the block; frame is rows x
// cols bytes, row-major, and may be reused once the call returns. A frame of another size ends
// the program (exit code 1).
void MTPcompression_UChar_Compress(int32_t rows, int32_t cols, const uint8_t* frame, int32_t frameNumber,
                                   FFcompressionState* state);

constexpr int FFproductsMade = 0;
constexpr int FFproductsWriterBehind = 1;

// Turns the finished block into the four planes of a free product set, with a copy of the
// block's path and name, and points the record's planes at them. Returns FFproductsMade, or
// FFproductsWriterBehind when the writer holds both sets (nothing is overwritten).
int MTPcompression_UChar_Products(FFcompressionState* state);

// Derived data of a loaded FF file (the reader calls them).
void MTPcompression_UChar_FrameIndex(FFcompressionState* state);
void MTPcompression_UChar_GlobalMean(FFcompressionState* state);
void MTPcompression_UChar_GlobalSigma(FFcompressionState* state);

// The kernel a new record uses: ORVI_FF_KERNEL if set, else the fastest the processor has.
FFkernel FFdefaultKernel();
// True when this processor can run the kernel.
bool FFkernelAvailable(FFkernel kernel);
// Switches a set-up record to another kernel, with fresh accumulators: call it after
// MemSetup (which takes FFdefaultKernel) and before a block's first frame. Returns false,
// changing nothing, when the kernel is not available here or the record is not set up.
bool FFuseKernel(FFcompressionState* state, FFkernel kernel);
const char* FFkernelName(FFkernel kernel);

}  // namespace common::ff
