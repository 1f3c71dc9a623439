// A compression thread and a writer thread sharing one record, as the capture programs run
// them: the products of each block are made while the writer may still be writing the block
// before, and the writer is launched one frame after the products. Every block must reach its
// own file whole, under its own name, and (under ThreadSanitizer) without a data race.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "common/ff/ff_compression.h"
#include "common/ff/ff_file.h"
#include "common/tests/ff_test_support.h"

using common::ff::FFcompressionState;
using common::ff::FFproductsMade;
using common::ff::FFwriteDone;
using common::ff::MTPcompression_UChar_Compress;
using common::ff::MTPcompression_UChar_FileRead;
using common::ff::MTPcompression_UChar_FileWrite;
using common::ff::MTPcompression_UChar_MemCleanup;
using common::ff::MTPcompression_UChar_MemReset;
using common::ff::MTPcompression_UChar_MemSetup;
using common::ff::MTPcompression_UChar_NextWriteName;
using common::ff::MTPcompression_UChar_Products;

TEST(FFHandOff, EveryBlockReachesItsOwnFileWhileTheNextIsCompressed) {
    test_support::TempFolder dir;
    const int32_t rows = 48, cols = 64, frames = 8, blocks = 12;
    FFcompressionState state;
    MTPcompression_UChar_MemReset(&state);
    MTPcompression_UChar_MemSetup(rows, cols, frames, 5, 1, 0, 25.0, dir.Folder().c_str(), &state);

    // The write event of the capture programs: set = a block waits or is being written.
    std::mutex lock;
    std::condition_variable changed;
    bool writeSet = false, run = true;
    std::vector<std::string> written;
    int failures = 0;

    std::thread writer([&] {
        for (;;) {
            {
                std::unique_lock<std::mutex> guard(lock);
                changed.wait(guard, [&] { return writeSet || !run; });
                if (!writeSet) return;
            }
            std::string next = MTPcompression_UChar_NextWriteName(&state);
            std::string name;
            int code = MTPcompression_UChar_FileWrite(&state, &name);
            {
                std::lock_guard<std::mutex> guard(lock);
                if (code == FFwriteDone && name == next) written.push_back(name);
                else ++failures;
                writeSet = false;
            }
            changed.notify_all();
        }
    });

    // Block m: every pixel (m + b) % 100 in frame b, pixel 0 = 150 + m in frame 3.
    std::vector<uint8_t> frame(static_cast<size_t>(rows) * cols);
    for (int32_t k = 0; k <= blocks * frames; ++k) {
        int32_t m = k / frames, b = k % frames;
        std::fill(frame.begin(), frame.end(), static_cast<uint8_t>((m + b) % 100));
        if (b == 3) frame[0] = static_cast<uint8_t>(150 + m);
        MTPcompression_UChar_Compress(rows, cols, frame.data(), k, &state);
        if ((k + 1) % frames == 0) {
            ASSERT_EQ(MTPcompression_UChar_Products(&state), FFproductsMade);
            std::unique_lock<std::mutex> guard(lock);
            ASSERT_TRUE(changed.wait_for(guard, std::chrono::seconds(60), [&] { return !writeSet; }));
        }
        if ((k + 1) % frames == 1 && k > frames - 3) {
            std::lock_guard<std::mutex> guard(lock);
            writeSet = true;
            changed.notify_all();
        }
    }
    {
        std::unique_lock<std::mutex> guard(lock);
        ASSERT_TRUE(changed.wait_for(guard, std::chrono::seconds(60), [&] { return !writeSet; }));
        run = false;
    }
    changed.notify_all();
    writer.join();

    EXPECT_EQ(failures, 0);
    ASSERT_EQ(written.size(), static_cast<size_t>(blocks));
    EXPECT_EQ(std::set<std::string>(written.begin(), written.end()).size(), written.size());
    FFcompressionState read;
    MTPcompression_UChar_MemReset(&read);
    for (int32_t m = 0; m < blocks; ++m) {
        SCOPED_TRACE(written[m]);
        ASSERT_EQ(MTPcompression_UChar_FileRead((dir / written[m]).c_str(), &read), 0);
        EXPECT_EQ(read.firstFrame, m * frames);
        EXPECT_EQ(read.maxpixel[0], 150 + m);
        EXPECT_EQ(read.maxframe[0], 3);
        EXPECT_EQ(read.maxpixel[1], m + frames - 1);
    }
    MTPcompression_UChar_MemCleanup(&read);
    MTPcompression_UChar_MemCleanup(&state);
}
