/*
 * Checks the frame-block compressor through its entry points: MemReset and MemSetup prepare a
 * state, Compress takes one frame at a time, and Products turns a full block into the maxpixel,
 * maxframe, avepixel and stdpixel planes. The plane and tie checks run once for each kernel
 * FFkernelAvailable reports, so every kernel must reach the same values. FileWrite sends the
 * oldest waiting block to its FF name by way of a temporary path, and FileRead loads it back. The
 * writer tests set the stage of the product sets by hand, as a writer would, to make the
 * compressor run ahead of it. The Gaussian deviate drawn from the suite's random sequence is
 * checked last.
 */
#include <gtest/gtest.h>

#include <csignal>

#include <sys/resource.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "common/ff/ff_compression.h"
#include "common/ff/ff_file.h"
#include "common/numeric/gaussian_deviate.h"
#include "common/numeric/suite_random.h"
#include "common/tests/ff_test_support.h"
#include "base/files.h"

using common::ff::FFcompressionState;
using common::ff::FFkernel;
using common::ff::FFkernelAvailable;
using common::ff::FFkernelName;
using common::ff::FFproducts;
using common::ff::FFproductsMade;
using common::ff::FFproductsWaiting;
using common::ff::FFproductsWriterBehind;
using common::ff::FFproductsWriting;
using common::ff::FFtemporaryPath;
using common::ff::FFuseKernel;
using common::ff::FFwriteDone;
using common::ff::FFwriteFailed;
using common::ff::FFwriteNoBlock;
using common::ff::MTPcompression_UChar_Compress;
using common::ff::MTPcompression_UChar_FileRead;
using common::ff::MTPcompression_UChar_FileValidity;
using common::ff::MTPcompression_UChar_FileWrite;
using common::ff::MTPcompression_UChar_MemCleanup;
using common::ff::MTPcompression_UChar_MemReset;
using common::ff::MTPcompression_UChar_MemSetup;
using common::ff::MTPcompression_UChar_NextWriteName;
using common::ff::MTPcompression_UChar_Products;

using test_support::TempFolder;

namespace {

// Returns, in the order Reference, SSE2, AVX2, only the kernels FFkernelAvailable accepts on this
// processor; a loop over an empty result runs no checks, and the test still passes.
std::vector<FFkernel> AvailableKernels() {
    std::vector<FFkernel> kernels;
    for (FFkernel k : {FFkernel::Reference, FFkernel::SSE2, FFkernel::AVX2})
        if (FFkernelAvailable(k)) kernels.push_back(k);
    return kernels;
}

// Compresses one block in which pixel i of frame b has value(i, b); returns with the products made.
template <typename Value>
void CompressBlock(FFcompressionState* state, int32_t rows, int32_t cols, int32_t firstFrameNumber, Value value) {
    // One buffer is refilled for every frame. The frames are numbered from firstFrameNumber
    // onward, framesPerBlock of them, so the last Compress call completes the block that Products
    // is then asked about.
    std::vector<uint8_t> frame(static_cast<size_t>(rows) * cols);
    for (int32_t b = 0; b < state->framesPerBlock; ++b) {
        for (size_t i = 0; i < frame.size(); ++i) frame[i] = value(i, b);
        MTPcompression_UChar_Compress(rows, cols, frame.data(), firstFrameNumber + b, state);
    }
    // An ASSERT in a helper returns only from the helper, so the calling test carries on after
    // this one fails.
    ASSERT_EQ(MTPcompression_UChar_Products(state), FFproductsMade);
}

}  // namespace

TEST(FFCompression, TablesStartAsTheStationsAlwaysHad) {
    FFcompressionState state;
    MTPcompression_UChar_MemReset(&state);
    // The arguments run rows, cols, frames per block, camera, decimation, interleave, frame rate,
    // folder, as the write and read-back test bears out; a null folder leaves the default "./"
    // checked below.
    MTPcompression_UChar_MemSetup(2, 2, 8, 1, 1, 0, 25.0, nullptr, &state);
    const int16_t first[12] = {1, 40, 3, 2, 1, 148, 1, 62, 1, 3, 5, 2};
    for (int i = 0; i < 12; ++i) EXPECT_EQ(state.tieTable[i], first[i]) << i;
    // All 65536 entries, not only the first twelve, must lie between 1 and 32749, so no entry is
    // ever zero.
    for (int i = 0; i < 65536; ++i) ASSERT_TRUE(state.tieTable[i] >= 1 && state.tieTable[i] <= 32749) << i;
    // The root table is the integer square root except at entry 0, which holds 1: entries 15 and
    // 16 straddle 4 x 4, and 65535 gives 255. This is why a pixel with no variance reports a
    // deviation of 1 and not 0.
    EXPECT_EQ(state.squareRoots[0], 1);
    EXPECT_EQ(state.squareRoots[15], 3);
    EXPECT_EQ(state.squareRoots[16], 4);
    EXPECT_EQ(state.squareRoots[65535], 255);
    EXPECT_EQ(state.squares[255], 65025);
    EXPECT_STREQ(state.folder, "./");
    EXPECT_STREQ(state.path, " ");
    EXPECT_EQ(state.version, -1);
    EXPECT_EQ(state.tieCounter, 0);
    MTPcompression_UChar_MemCleanup(&state);
    EXPECT_EQ(state.maxpixel, nullptr);
    EXPECT_EQ(state.tieTable, nullptr);
}

TEST(FFCompression, EdgeCasesOfTheProductsHoldForEveryKernel) {
    for (FFkernel kernel : AvailableKernels()) {
        SCOPED_TRACE(FFkernelName(kernel));
        TempFolder dir;
        FFcompressionState state;
        MTPcompression_UChar_MemReset(&state);
        // Pixel 0: 255 always. Pixel 1: 10, but 200 in frame 17. Pixel 2: 8 and 16 in turn gives,
        // without its four largest, 128 x 8 and 124 x 16: mean 11.94, variance 16.06 -> 4.
        // Pixel 3: four 250s, then 0 and 8 in turn: mean 4, variance 16.06.
        MTPcompression_UChar_MemSetup(1, 37, 256, 7, 1, 0, 25.0, dir.Folder().c_str(), &state);
        // FFuseKernel is called after MemSetup; if it fails, the ASSERT ends the whole test, so
        // any kernels later in the list go unchecked as well.
        ASSERT_TRUE(FFuseKernel(&state, kernel));
        CompressBlock(&state, 1, 37, 0, [](size_t i, int32_t b) -> uint8_t {
            switch (i) {
                case 0: return 255;
                case 1: return b == 17 ? 200 : 10;
                case 2: return static_cast<uint8_t>(8 + (b % 2) * 8);
                case 3: return b < 4 ? 250 : static_cast<uint8_t>((b % 2) * 8);
                // Pixels 4 to 36 hold their own index in every frame, so each is constant across
                // the block.
                default: return static_cast<uint8_t>(i);
            }
        });
        EXPECT_EQ(state.maxpixel[0], 255);
        EXPECT_EQ(state.maxframe[0], 255) << "the tie count wraps to 0 on the last frame, which then always wins";
        // Pixel 0 is 255 in all 256 frames, so dropping the largest samples still leaves a mean of
        // 255 and a variance of 0, which reads as 1 through root entry 0.
        EXPECT_EQ(state.avepixel[0], 255);
        EXPECT_EQ(state.stdpixel[0], 1);
        EXPECT_EQ(state.maxpixel[1], 200);
        EXPECT_EQ(state.maxframe[1], 17);
        // The single 200 in frame 17 is one of the four largest samples left out of the mean, so
        // the average stays 10 while maxpixel and maxframe still record it.
        EXPECT_EQ(state.avepixel[1], 10);
        EXPECT_EQ(state.stdpixel[1], 1);
        EXPECT_EQ(state.maxpixel[2], 16);
        EXPECT_EQ(state.avepixel[2], 12);
        EXPECT_EQ(state.stdpixel[2], 4);
        EXPECT_EQ(state.maxpixel[3], 250);
        // Frames 4 to 255 alternate 0 (even) and 8 (odd), 126 of each: mean 1008 / 252 = 4, and
        // (8064 - 1008 x 4) / 251 = 16.06, whose root entry 16 is 4.
        EXPECT_EQ(state.avepixel[3], 4);
        EXPECT_EQ(state.stdpixel[3], 4);
        for (int i = 4; i < 37; ++i) EXPECT_EQ(state.stdpixel[i], 1) << "a constant pixel has deviation 1";
        MTPcompression_UChar_MemCleanup(&state);
    }
}

TEST(FFCompression, TheDeviationIsTheTableRootOfTheTruncatedVariance) {
    // N = 8 with the top four samples 255: the four samples left give
    // variance = (S2 - S1 x mean) / 3.
    struct Case {
        uint8_t samples[4];
        uint8_t expectedStd;
    } cases[] = {
        {{0, 0, 5, 8}, 3},  // 15.58: entry 15
        {{0, 0, 0, 8}, 4},  // 16.0 exactly
        {{0, 0, 1, 7}, 3},  // 11.33
        {{0, 0, 0, 0}, 1},  // 0: entry 0 is 1
        {{5, 5, 5, 5}, 1},
    };
    for (FFkernel kernel : AvailableKernels()) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << FFkernelName(kernel) << " " << int(c.samples[2]) << " " << int(c.samples[3]));
            FFcompressionState state;
            MTPcompression_UChar_MemReset(&state);
            MTPcompression_UChar_MemSetup(1, 1, 8, 1, 1, 0, 25.0, nullptr, &state);
            ASSERT_TRUE(FFuseKernel(&state, kernel));
            // Frames 0 to 3 carry the case's samples and frames 4 to 7 carry 255, which are the
            // four samples dropped as largest. For {0, 0, 5, 8}: S1 = 13, S2 = 89, mean 3.25, and
            // (89 - 42.25) / 3 = 15.58. For {5, 5, 5, 5}: S1 = 20, S2 = 100, and 100 - 20 x 5 = 0.
            CompressBlock(&state, 1, 1, 0, [&](size_t, int32_t b) -> uint8_t { return b < 4 ? c.samples[b] : 255; });
            EXPECT_EQ(state.stdpixel[0], c.expectedStd);
            MTPcompression_UChar_MemCleanup(&state);
        }
    }
}

TEST(FFCompression, TiesChooseTheFrameByTheTableAndTheCounterRunsAcrossBlocks) {
    for (FFkernel kernel : AvailableKernels()) {
        SCOPED_TRACE(FFkernelName(kernel));
        FFcompressionState state;
        MTPcompression_UChar_MemReset(&state);
        MTPcompression_UChar_MemSetup(1, 1, 8, 1, 1, 0, 25.0, nullptr, &state);
        ASSERT_TRUE(FFuseKernel(&state, kernel));
        // Frames 1..7 tie; tie counts 2..8 meet entries 1..7 = 40, 3, 2, 1, 148, 1, 62: frames
        // 1, 2, 5 and 7 take the maximum in turn.
        CompressBlock(&state, 1, 1, 0, [](size_t, int32_t) -> uint8_t { return 42; });
        EXPECT_EQ(state.maxframe[0], 7);
        EXPECT_EQ(state.tieCounter, 7);
        CompressBlock(&state, 1, 1, 8, [](size_t, int32_t) -> uint8_t { return 42; });
        EXPECT_EQ(state.tieCounter, 14);
        // Three pixels: the counter advances over all pixels in row-major order.
        MTPcompression_UChar_MemSetup(1, 3, 8, 1, 1, 0, 25.0, nullptr, &state);
        ASSERT_TRUE(FFuseKernel(&state, kernel));
        CompressBlock(&state, 1, 3, 0, [](size_t, int32_t) -> uint8_t { return 42; });
        EXPECT_EQ(state.tieCounter, 21);
        // Pixel 0 meets entries 1, 4, 7, 10 = 40, 1, 62, 5 with tie counts 2, 3, 4, 5.
        EXPECT_GE(state.maxframe[0], 4);
        MTPcompression_UChar_MemCleanup(&state);
    }
}

TEST(FFCompressionDeathTest, BadSetUpAndFramesOfTheWrongSizeEndTheProgram) {
    FFcompressionState state;
    MTPcompression_UChar_MemReset(&state);
    // Seven and 257 frames lie just outside the accepted 8 to 256.
    EXPECT_FATAL(MTPcompression_UChar_MemSetup(4, 4, 7, 1, 1, 0, 25.0, nullptr, &state), 1,
                 " ERROR:  Totalframes must be between 8 and 256 in MTPcompression_UChar_MemSetup");
    EXPECT_FATAL(MTPcompression_UChar_MemSetup(4, 4, 257, 1, 1, 0, 25.0, nullptr, &state), 1,
                 "Totalframes must be between 8 and 256");
    // A valid 4 x 4 setup, so that the 4 x 5 call below is refused for its shape alone.
    MTPcompression_UChar_MemSetup(4, 4, 8, 1, 1, 0, 25.0, nullptr, &state);
    uint8_t frame[20] = {};
    EXPECT_FATAL(MTPcompression_UChar_Compress(4, 5, frame, 0, &state), 1,
                 "Mismatch of number of rows or columns in call to MTPcompression_UChar_Compress");
    MTPcompression_UChar_MemCleanup(&state);
}

TEST(FFCompression, WriteAndReadBackGiveTheSameBlock) {
    TempFolder dir;
    FFcompressionState state;
    MTPcompression_UChar_MemReset(&state);
    // Camera 4321, decimation 2, interleave 1 and 29.97 Hz go into the header and must come back
    // from FileRead below.
    MTPcompression_UChar_MemSetup(5, 7, 8, 4321, 2, 1, 29.97, dir.Folder().c_str(), &state);
    // First frame 16. Pixel 3 peaks at 250 in frame 6; the modulo keeps every other value below
    // 200.
    CompressBlock(&state, 5, 7, 16, [](size_t i, int32_t b) -> uint8_t {
        return static_cast<uint8_t>(i == 3 && b == 6 ? 250 : (i * 37 + b * 11) % 200);
    });
    // NextWriteName gives the name of the block the next FileWrite takes, which is the same text
    // state.name holds.
    EXPECT_EQ(MTPcompression_UChar_NextWriteName(&state), std::string(state.name));
    std::string written;
    ASSERT_EQ(MTPcompression_UChar_FileWrite(&state, &written), FFwriteDone);
    EXPECT_EQ(written, std::string(state.name));
    // 41 characters: "FF_", the camera as six digits (004321), the date and time fields, and the
    // first frame padded to seven digits (16 becomes 0000016), then ".bin".
    EXPECT_EQ(written.size(), 41u);
    EXPECT_EQ(written.substr(0, 10), "FF_004321_");
    EXPECT_EQ(written.substr(30), "0000016.bin");
    // The only block is gone once it is written, so a second call finds none.
    EXPECT_EQ(MTPcompression_UChar_FileWrite(&state, &written), FFwriteNoBlock);

    std::string path = dir / written;
    // 36 header bytes plus four planes of 5 x 7 = 35 bytes each: 176 bytes in all.
    EXPECT_EQ(std::filesystem::file_size(path), 36u + 4u * 35u);
    EXPECT_EQ(MTPcompression_UChar_FileValidity(path.c_str()), 0);
    FFcompressionState read;
    MTPcompression_UChar_MemReset(&read);
    ASSERT_EQ(MTPcompression_UChar_FileRead(path.c_str(), &read), 0);
    EXPECT_EQ(read.camera, 4321);
    EXPECT_EQ(read.firstFrame, 16);
    EXPECT_EQ(read.decimation, 2);
    EXPECT_EQ(read.interleave, 1);
    EXPECT_DOUBLE_EQ(read.frameRate, 29.97);  // 29970 / 1000
    EXPECT_EQ(0, std::memcmp(read.maxpixel, state.maxpixel, 35));
    EXPECT_EQ(0, std::memcmp(read.maxframe, state.maxframe, 35));
    EXPECT_EQ(0, std::memcmp(read.avepixel, state.avepixel, 35));
    EXPECT_EQ(0, std::memcmp(read.stdpixel, state.stdpixel, 35));
    EXPECT_EQ(read.maxpixel[3], 250);
    EXPECT_EQ(read.maxframe[3], 6);
    MTPcompression_UChar_MemCleanup(&read);
    MTPcompression_UChar_MemCleanup(&state);
}

TEST(FFCompression, TheNextBlocksProductsNeverTouchTheBlockTheWriterHolds) {
    TempFolder dir;
    FFcompressionState state;
    MTPcompression_UChar_MemReset(&state);
    MTPcompression_UChar_MemSetup(3, 4, 8, 9, 1, 0, 25.0, dir.Folder().c_str(), &state);

    // Values 10 + b make frame 7 the maximum of every pixel, at 17.
    CompressBlock(&state, 3, 4, 0, [](size_t, int32_t b) -> uint8_t { return static_cast<uint8_t>(10 + b); });
    std::string firstName = MTPcompression_UChar_NextWriteName(&state);
    // The writer has taken block 1 and is still writing it.
    FFproducts* held = nullptr;
    // Marking the waiting set as being written means the compressor must not touch it, so the next
    // block has to go into another set.
    for (FFproducts& set : state.products)
        if (set.stage == FFproductsWaiting) held = &set;
    ASSERT_NE(held, nullptr);
    held->stage = FFproductsWriting;

    // 100 + b peaks at 107 in frame 7; the held set must still report 17 and own a different plane
    // buffer.
    CompressBlock(&state, 3, 4, 8, [](size_t, int32_t b) -> uint8_t { return static_cast<uint8_t>(100 + b); });
    EXPECT_EQ(std::string(held->name), firstName);
    EXPECT_EQ(held->maxpixel[0], 17);
    EXPECT_EQ(held->maxframe[0], 7);
    EXPECT_EQ(state.maxpixel[0], 107);
    EXPECT_NE(state.maxpixel, held->maxpixel);

    // Two blocks behind: the third block is not made and nothing held is overwritten.
    for (int32_t k = 16; k < 24; ++k) {
        // Every frame is 250, so a third block, if it were made anywhere, would show 250 in place
        // of 17 or 107.
        std::vector<uint8_t> frame(12, 250);
        MTPcompression_UChar_Compress(3, 4, frame.data(), k, &state);
    }
    testing::internal::CaptureStdout();
    // With one set being written and the other waiting, Products refuses the third block, prints a
    // warning and returns FFproductsWriterBehind.
    EXPECT_EQ(MTPcompression_UChar_Products(&state), FFproductsWriterBehind);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("WARNING ===>"), std::string::npos);
    EXPECT_EQ(held->maxpixel[0], 17);
    EXPECT_EQ(state.maxpixel[0], 107);

    // The writer finishes block 1 (released as FileWrite does); blocks then go out in order.
    held->stage = FFproductsWaiting;
    std::string a, b;
    // FileWrite takes the oldest block first, so a is the first block's name and b the second; the
    // third block was never made.
    ASSERT_EQ(MTPcompression_UChar_FileWrite(&state, &a), FFwriteDone);
    ASSERT_EQ(MTPcompression_UChar_FileWrite(&state, &b), FFwriteDone);
    EXPECT_EQ(a, firstName);
    EXPECT_NE(a, b);
    FFcompressionState read;
    MTPcompression_UChar_MemReset(&read);
    ASSERT_EQ(MTPcompression_UChar_FileRead((dir / a).c_str(), &read), 0);
    EXPECT_EQ(read.maxpixel[0], 17);
    // First frames 0 and 8 come back from the two headers, which confirms the order in which the
    // blocks went out.
    EXPECT_EQ(read.firstFrame, 0);
    ASSERT_EQ(MTPcompression_UChar_FileRead((dir / b).c_str(), &read), 0);
    EXPECT_EQ(read.maxpixel[0], 107);
    EXPECT_EQ(read.firstFrame, 8);
    MTPcompression_UChar_MemCleanup(&read);
    MTPcompression_UChar_MemCleanup(&state);
}

TEST(FFCompression, AFailedWriteRemovesThePartialFileAndReportsIt) {
    // Writes to /dev/full fail for lack of space, so this test runs only where that device exists.
    if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full here";
    TempFolder dir;
    FFcompressionState state;
    MTPcompression_UChar_MemReset(&state);
    MTPcompression_UChar_MemSetup(64, 64, 8, 9, 1, 0, 25.0, dir.Folder().c_str(), &state);
    CompressBlock(&state, 64, 64, 0, [](size_t i, int32_t) -> uint8_t { return static_cast<uint8_t>(i); });
    // The name the block is written under leads to a device that is always full.
    std::string target = FFtemporaryPath(dir / state.name);
    // The link sits at the temporary path, so opening the file succeeds and only the writes fail.
    std::filesystem::create_symlink("/dev/full", target);
    std::string written = "untouched";
    testing::internal::CaptureStdout();
    EXPECT_EQ(MTPcompression_UChar_FileWrite(&state, &written), FFwriteFailed);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("ERROR ===> Could not write FF file"), std::string::npos) << out;
    EXPECT_EQ(written, "untouched") << "a failed write hands no name on";
    // symlink_status looks at the link itself, so this checks that the link was removed; /dev/full
    // itself is not checked.
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(target)));
    EXPECT_TRUE(std::filesystem::is_empty(dir.Folder())) << "no file under the FF name either";
    EXPECT_EQ(MTPcompression_UChar_FileWrite(&state, &written), FFwriteNoBlock) << "the set is free again";
    MTPcompression_UChar_MemCleanup(&state);
}

// A file that cannot be created ends the program in the library's writer (tested below), but the
// core that a capture calls drops the block, says why, and writes the next one.
TEST(FFCompression, TheCoreWriterDropsABlockWhoseFileCannotBeCreated) {
    TempFolder dir;
    FFcompressionState state;
    MTPcompression_UChar_MemReset(&state);
    MTPcompression_UChar_MemSetup(64, 64, 8, 9, 1, 0, 25.0, dir.Folder().c_str(), &state);
    // Two blocks, frames 0 to 7 and 8 to 15, so one block is left after the first is dropped.
    for (int32_t first : {0, 8})
        CompressBlock(&state, 64, 64, first, [](size_t i, int32_t) -> uint8_t { return static_cast<uint8_t>(i); });
    // A folder in the way of the temporary name: the file cannot be created.
    const std::string name = MTPcompression_UChar_NextWriteName(&state);
    std::filesystem::create_directory(FFtemporaryPath(dir / name));
    std::string written = "untouched", error;
    bool cannotCreate = false;
    // The fourth argument reports that the failure came when the file was created, which the
    // library's FileWrite treats as fatal, as the death test below expects.
    EXPECT_EQ(common::ff::WriteOldestFFBlock(&state, &written, &error, &cannotCreate), FFwriteFailed);
    EXPECT_TRUE(cannotCreate);
    EXPECT_NE(error.find("cannot create"), std::string::npos) << error;
    EXPECT_EQ(written, "untouched");
    // Called with three arguments. The dropped block is not tried again; the second block goes out
    // under another name.
    EXPECT_EQ(common::ff::WriteOldestFFBlock(&state, &written, &error), FFwriteDone) << "the next block is written";
    EXPECT_NE(written, name);
    EXPECT_EQ(common::ff::WriteOldestFFBlock(&state, &written, &error), FFwriteNoBlock);
    MTPcompression_UChar_MemCleanup(&state);
}

// Writes the waiting block in a process whose files may not grow past `bytes`: the kernel
// kills it (SIGXFSZ, no core) during the write.
void WriteUnderASizeLimit(FFcompressionState* state, rlim_t bytes) {
    // A core limit of 0 keeps the killed process from dumping core. The file size limit must lie
    // below the 36 + 4 x 64 x 64 = 16420 bytes of the test's file, so the kernel sends SIGXFSZ
    // part-way through.
    rlimit noCore{0, 0};
    rlimit smallFiles{bytes, bytes};
    setrlimit(RLIMIT_CORE, &noCore);
    setrlimit(RLIMIT_FSIZE, &smallFiles);
    MTPcompression_UChar_FileWrite(state);
}

// A writer killed half-way through a file (here by the file size limit) leaves no file under
// the FF name, only the temporary one; the FF name appears only complete.
TEST(FFCompressionDeathTest, AWriterKilledDuringTheWriteLeavesNoCutShortFFFile) {
    TempFolder dir;
    FFcompressionState state;
    MTPcompression_UChar_MemReset(&state);
    MTPcompression_UChar_MemSetup(64, 64, 8, 9, 1, 0, 25.0, dir.Folder().c_str(), &state);
    CompressBlock(&state, 64, 64, 0, [](size_t i, int32_t) -> uint8_t { return static_cast<uint8_t>(i); });
    const std::string name = state.name;
    // EXPECT_EXIT runs the write in a child process, so the limits and any change of stage stay
    // there; the parent's state still holds the block, which is written whole below.
    EXPECT_EXIT(WriteUnderASizeLimit(&state, 4096), testing::KilledBySignal(SIGXFSZ), "");
    EXPECT_FALSE(std::filesystem::exists(dir / name));
    EXPECT_TRUE(std::filesystem::exists(FFtemporaryPath(dir / name)));
    // Written whole, the file takes its name and the temporary one is gone.
    std::string written;
    ASSERT_EQ(MTPcompression_UChar_FileWrite(&state, &written), FFwriteDone);
    EXPECT_EQ(written, name);
    // 16420 bytes: 36 header bytes plus four planes of 4096 bytes.
    EXPECT_EQ(std::filesystem::file_size(dir / name), 36u + 4u * 64u * 64u);
    EXPECT_FALSE(std::filesystem::exists(FFtemporaryPath(dir / name)));
    MTPcompression_UChar_MemCleanup(&state);
}

TEST(FFCompressionDeathTest, AFileThatCannotBeCreatedEndsTheProgram) {
    FFcompressionState state;
    MTPcompression_UChar_MemReset(&state);
    // The folder does not exist, so the output file cannot be opened, and the library writer ends
    // the program.
    MTPcompression_UChar_MemSetup(2, 2, 8, 9, 1, 0, 25.0, "/nonexistent-folder/", &state);
    CompressBlock(&state, 2, 2, 0, [](size_t, int32_t) -> uint8_t { return 1; });
    EXPECT_FATAL(MTPcompression_UChar_FileWrite(&state), 1, " Cannot open output file /nonexistent-folder/FF_000009_");
    MTPcompression_UChar_MemCleanup(&state);
}

TEST(GaussianDeviate, FollowsThePolarMethodOnTheSuitesSequence) {
    // The generator's first values are 41, 18467 (s >= 1: drawn again), 6334, 26500.
    common::numeric::SuiteSrand(1);
    // Each value r becomes 2r / 32767 - 1 in [-1, 1]; a pair is kept only when s < 1, which is why
    // the pair with 18467 is passed over.
    double u1 = 2.0 * 6334 / 32767.0 - 1.0, u2 = 2.0 * 26500 / 32767.0 - 1.0;
    double s = u1 * u1 + u2 * u2;
    // The polar method's factor sqrt(-2 ln s / s) turns the two uniform values into two normal
    // deviates.
    double f = std::sqrt(-2.0 * std::log(s) / s);
    EXPECT_DOUBLE_EQ(common::numeric::GaussianDeviate(2.5), 2.5 * u1 * f);
    // The second deviate of the pair is kept and returned by the next call; with a sigma of 1.0 it
    // is u2 x f itself.
    EXPECT_DOUBLE_EQ(common::numeric::GaussianDeviate(1.0), u2 * f);  // the cached second value

    // Only the upper side is cut at +3.
    double lowest = 0.0, highest = 0.0, sum = 0.0;
    const int n = 20000;
    for (int i = 0; i < n; ++i) {
        double g = common::numeric::GaussianDeviate(1.0);
        lowest = std::min(lowest, g);
        highest = std::max(highest, g);
        sum += g;
    }
    EXPECT_LE(highest, 3.0);
    // About 0.135% of standard normal draws fall below -3, so roughly 27 of 20000 are expected
    // there. The mean's standard error is about 1 / sqrt(20000) = 0.007, far inside 0.05.
    EXPECT_LT(lowest, -3.0);
    EXPECT_NEAR(sum / n, 0.0, 0.05);
}
