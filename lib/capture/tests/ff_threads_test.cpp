/*
 * Tests the per-channel capture threads, where frames are handed to a channel one at a time
 * through HandFrame and a compression thread gathers them into blocks of kN frames. A finished
 * block is launched to the writer only when the first frame of the next block arrives; once
 * written, its FF name goes into the list and its average plane into the display copies. The
 * Threads fixture owns a temporary folder, the capture log, the FF list and the shared
 * CaptureThreads with one CaptureChannel per channel, and its destructor stops the threads with a
 * 5000 ms limit. Feed and WaitForWrites poll the channel events only while the run flag holds, so
 * a test whose capture stops never hangs in them. Separate cases cover both thread variants,
 * dropped frames, the last blocks, a writer that never finishes or has no room, unwritable files
 * and stopping.
 */
#include <gtest/gtest.h>

#include "lib/capture/ff_threads.h"
#include "common/ff/ff_file.h"
#include "common/text/text_lines.h"
#include "base/clock.h"
#include "tests/support/files.h"
#include "tests/support/temp_folder.h"

using common::ff::FFcompressionState;
using common::ff::FFtemporaryPath;
using common::ff::MTPcompression_UChar_FileRead;
using common::ff::MTPcompression_UChar_MemCleanup;
using common::ff::MTPcompression_UChar_MemReset;

namespace fs = std::filesystem;

namespace {

// Frames per block, passed to block.Setup: frames 0..7 fill the first block, and frame 8, the
// ninth, starts the second and launches the first.
constexpr int kN = 8;

// Members are initialised in declaration order, which the constructor relies on: dir needs temp,
// folder needs dir, and shared needs log and list to exist before it is built.
struct Threads {
    test_support::TempFolder temp;
    fs::path dir;
    std::string folder;
    capture::CaptureLog log;
    capture::FFlist list;
    // Built last, from list and log; the threads started on it write into both, and the tests read
    // them back.
    capture::CaptureThreads shared;

    // The optional ffFolder replaces the temporary folder as the place FF files are written; the
    // capture log always stays in the temporary folder.
    Threads(const std::string& name, capture::ThreadVariant variant, int channels, const std::string& ffFolder = "")
        : temp("capture_" + name), dir(temp.Path()), folder(dir.string() + "/"), shared(variant, list, log) {
        // Opened before any thread starts, so every line a thread logs reaches CaptureStats.log,
        // which several tests read back.
        log.Open(folder + "CaptureStats.log");
        shared.pictures.Setup(channels);
        for (int i = 0; i < channels; ++i) {
            auto c = std::make_unique<capture::CaptureChannel>();
            c->index = i;
            // Channel i is camera 101 + i; the tests expect this number in the FF names, as in
            // camera 101 and the prefix FF_000101_.
            c->camera = 101 + i;
            // A 6 x 10 frame, 60 bytes, matching the 60-byte frame buffer below and the 60-byte
            // frames that Feed hands over.
            c->block.Setup(6, 10, kN, c->camera, 2, ffFolder.empty() ? folder : ffFolder, 30.0);
            // Frame buffer of 60 bytes, one byte per pixel of the 6 x 10 frame.
            c->FFdata_ptr.assign(60, 64);
            shared.channels.push_back(std::move(c));
        }
    }
    ~Threads() {
        // Stops every thread of the shared state before the members they use (list, log, folder)
        // are destroyed in reverse order.
        capture::StopCaptureThreads(shared, 5000);
    }
    // Hands frames one by one, waiting until the thread has taken each.
    void Feed(int channel, int frames) {
        // The fixture keeps channels in unique_ptrs, so this reference stays valid while Feed
        // runs.
        auto& c = *shared.channels[static_cast<size_t>(channel)];
        std::vector<uint8_t> frame(60);
        // Stops early once the run flag clears, so a test whose capture fails ends instead of
        // handing frames nobody takes.
        for (int i = 0; i < frames && shared.run.Running(); ++i) {
            // Frame i is filled with 20 + i, so consecutive frames differ and the written planes
            // are not all equal.
            frame.assign(60, static_cast<uint8_t>(20 + i));
            // HandFrame returns false only when the previous frame has not yet been taken; waiting
            // below keeps that from happening here.
            ASSERT_TRUE(capture::HandFrame(c, frame.data(), frame.size()));
            while (c.compressionEvent.IsSet() && shared.run.Running()) os::SleepMs(1);
        }
    }
    // Polls each channel's write event until it clears, that is until a launched write has
    // finished, or until the run flag clears.
    void WaitForWrites() {
        for (auto& c : shared.channels)
            while (c->writeEvent.IsSet() && shared.run.Running()) os::SleepMs(1);
    }
};

}  // namespace

// Runs the same steps for both thread variants; they must produce identical files and differ only
// in the lines they log.
TEST(CaptureThreads, ABlockIsWrittenOneFrameAfterItEndsAndListedOnce) {
    for (auto variant : {capture::ThreadVariant::One, capture::ThreadVariant::Two}) {
        Threads t("threads", variant, 1);
        // Captures standard output for the whole run so the final check can prove that nothing
        // reached the console.
        testing::internal::CaptureStdout();
        ASSERT_TRUE(capture::StartCaptureThreads(t.shared, 1));
        t.Feed(0, kN);  // frames 0..7: the first block is made but not launched
        t.WaitForWrites();
        // Eight frames complete a block but do not launch it, so nothing has been written yet.
        EXPECT_EQ(t.shared.writtenCount.load(), 0);
        EXPECT_TRUE(t.shared.channels[0]->blockAwaitingLaunch.load());
        t.Feed(0, 1);  // frame 8 starts block 2 and launches block 1
        t.WaitForWrites();
        ASSERT_EQ(t.shared.writtenCount.load(), 1);
        auto names = t.list.Names();
        ASSERT_EQ(names.size(), 1u);
        auto fields = common::ff::ParseFFName(names[0]);
        ASSERT_TRUE(fields);
        EXPECT_EQ(fields->camera, 101);
        EXPECT_EQ(fields->firstFrame, 0);
        // Expected size is 36 + 4 * 60 = 276 bytes, four planes of the 60-pixel frame after 36
        // bytes.
        EXPECT_EQ(fs::file_size(t.folder + names[0]), 36u + 4u * 60u);
        std::string logText = test_support::ReadAll(t.folder + "CaptureStats.log");
        // Variant Two logs when its thread starts and when a file is finished; variant One logs
        // the channel index line instead.
        bool v2 = variant == capture::ThreadVariant::Two;
        EXPECT_EQ(logText.find("Started Thread_FFcompression for compression of channel = 0") != std::string::npos, v2);
        EXPECT_EQ(logText.find("Thread_FFcompression channel index = 0") != std::string::npos, !v2);
        EXPECT_EQ(logText.find("finished writing " + names[0]) != std::string::npos, v2);
        // The threads' lines go to the capture log only, never to the operator's console.
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    }
}

// The display copies for one channel: a seed stands in until a block is written, then the written
// block's average replaces it for good.
TEST(CaptureThreads, TheDisplayCopiesFollowTheFinishedBlockAndTheCurrentName) {
    Threads t("threads_pictures", capture::ThreadVariant::Two, 1);
    const capture::ChannelPictures& pictures = t.shared.pictures;
    std::vector<uint8_t> seed(60, 200);
    // Seeded before the threads start, so the first AveragePlane call returns exactly these 60
    // bytes of 200.
    t.shared.pictures.Seed(0, seed.data(), 6, 10);
    ASSERT_TRUE(capture::StartCaptureThreads(t.shared, 1));
    std::vector<uint8_t> plane;
    int rows = 0, cols = 0;
    // One frame is enough to name the first block, but no block has been written, so BlocksShown
    // is still 0.
    t.Feed(0, 1);  // frame 0 names the first block; the seed still stands for its average
    ASSERT_TRUE(pictures.AveragePlane(0, &plane, &rows, &cols));
    EXPECT_EQ(plane, seed);
    EXPECT_EQ(pictures.BlocksShown(0), 0);
    const std::string first = pictures.CurrentName(0);
    EXPECT_TRUE(common::ff::ParseFFName(first)) << first;

    // Frames 1..8 complete the first block, and frame 8 opens the second block, which launches the
    // first.
    t.Feed(0, kN);  // frames 1..8: the first block ends, the second is named and launches it
    t.WaitForWrites();
    auto names = t.list.Names();
    ASSERT_EQ(names.size(), 1u);
    // The written file keeps the name the display showed while its block was being filled.
    EXPECT_EQ(names[0], first);
    const std::string second = pictures.CurrentName(0);
    EXPECT_NE(second, first);
    EXPECT_EQ(second, t.shared.channels[0]->block.Name());

    // The plane shown is the written file's average plane, and a later seed does not replace it.
    FFcompressionState read;
    // The state is reset before FileRead fills it, and the buffers it gets are freed by MemCleanup
    // at the end.
    MTPcompression_UChar_MemReset(&read);
    ASSERT_EQ(MTPcompression_UChar_FileRead((t.folder + first).c_str(), &read), 0);
    // Seeding again after a block has been shown must not overwrite the written average.
    t.shared.pictures.Seed(0, seed.data(), 6, 10);
    ASSERT_TRUE(pictures.AveragePlane(0, &plane, &rows, &cols));
    EXPECT_EQ(pictures.BlocksShown(0), 1);
    ASSERT_EQ(rows * cols, 60);
    // The displayed plane equals the file's avepixel plane byte for byte.
    EXPECT_EQ(plane, std::vector<uint8_t>(read.avepixel, read.avepixel + 60));
    EXPECT_NE(plane, seed);
    MTPcompression_UChar_MemCleanup(&read);
}

// No thread runs, so a set compression event is never cleared and the next frame must be refused.
TEST(CaptureThreads, AFrameHandedWhileTheThreadIsBusyIsDroppedAndNotCounted) {
    capture::CaptureChannel c;  // no thread takes its frames
    c.FFdata_ptr.assign(4, 0);
    // Starting at -2, the first HandFrame reaches -1, which is counted without compression; the
    // second reaches frame 0 and sets the event.
    c.counter = -2;
    std::vector<uint8_t> frame(4, 9);
    EXPECT_TRUE(capture::HandFrame(c, frame.data(), frame.size()));  // -1: counted, not compressed
    EXPECT_FALSE(c.compressionEvent.IsSet());
    EXPECT_TRUE(capture::HandFrame(c, frame.data(), frame.size()));  // frame 0
    EXPECT_TRUE(c.compressionEvent.IsSet());
    // The event is still set, so this frame is dropped.
    EXPECT_FALSE(capture::HandFrame(c, frame.data(), frame.size()));
    // The dropped frame did not advance the counter past frame 0.
    EXPECT_EQ(c.counter, 0);
    EXPECT_EQ(c.FFdata_ptr[0], 9);
}

// WriteLastBlocks writes a complete block still waiting for its launch, but never a partial block.
TEST(CaptureThreads, TheLastCompleteBlockIsWrittenAtTheEnd) {
    Threads t("threads_last", capture::ThreadVariant::Two, 2);
    ASSERT_TRUE(capture::StartCaptureThreads(t.shared, 1));
    // Sixteen frames on channel 0: the first block is written, and the second is complete but
    // waits for a launching frame.
    t.Feed(0, 2 * kN);      // two blocks, the second not launched
    // Eleven frames on channel 1: the first block is written, and three frames form a partial
    // second block.
    t.Feed(1, kN + 3);      // one block launched, a partial one
    t.WaitForWrites();
    EXPECT_EQ(t.shared.writtenCount.load(), 2);
    capture::WriteLastBlocks(t.shared, 5000);
    // Only channel 0's waiting block is added, so the count goes from 2 to 3 and channel 1's
    // partial block is dropped.
    EXPECT_EQ(t.shared.writtenCount.load(), 3);
    EXPECT_EQ(capture::StopCaptureThreads(t.shared, 5000), 0);
    EXPECT_EQ(t.list.Names().size(), 3u);
}

// With no writer thread, a launched write never finishes; the compression thread must end the
// capture rather than wait forever.
TEST(CaptureThreads, AWriterThatDoesNotFinishStopsTheCaptureInsteadOfTheProgram) {
    Threads t("threads_slow", capture::ThreadVariant::One, 1);
    // A short wait for the writer, so the timeout happens well within the 5000 ms join limit.
    t.shared.writerWaitMs = 100;
    auto& c = *t.shared.channels[0];
    // Only the compression thread runs: a write launched is never finished.
    ASSERT_TRUE(c.compressionThread.Start([&t] { capture::Thread_FFcompression(t.shared, 0); }));
    // 17 frames launch the first block at frame 8 and a second at frame 16, which must wait on the
    // unfinished first.
    t.Feed(0, 2 * kN + 1);
    ASSERT_TRUE(c.compressionThread.Join(5000));
    // The compression thread cleared the run flag itself and recorded why in failure.
    EXPECT_FALSE(t.shared.run.Running());
    EXPECT_EQ(t.shared.failure.load(), capture::kWriterTimedOut);
    std::string logText = test_support::ReadAll(t.folder + "CaptureStats.log");
    EXPECT_NE(logText.find("Compression thread 0 timed out after 1 minute"), std::string::npos);
    EXPECT_NE(logText.find("Exiting program."), std::string::npos);
}

// Taking both product sets by hand leaves the finished first block with nowhere to go.
TEST(CaptureThreads, ABlockTheWriterHasNoRoomForIsLoggedAndStopsTheCapture) {
    Threads t("threads_behind", capture::ThreadVariant::One, 1);
    auto& c = *t.shared.channels[0];
    // Both product sets are taken and none is written: the next block has nowhere to go.
    ASSERT_TRUE(c.block.Products());
    ASSERT_TRUE(c.block.Products());
    ASSERT_TRUE(c.compressionThread.Start([&t] { capture::Thread_FFcompression(t.shared, 0); }));
    // kN frames complete the first block, which then finds both product sets held.
    t.Feed(0, kN);
    ASSERT_TRUE(c.compressionThread.Join(5000));
    EXPECT_FALSE(t.shared.run.Running());
    EXPECT_EQ(t.shared.failure.load(), capture::kWriterTimedOut);
    std::string logText = test_support::ReadAll(t.folder + "CaptureStats.log");
    EXPECT_NE(logText.find("Compression thread channel 0: FF writer still holds two blocks, block FF_000101_"),
              std::string::npos);
    // The line naming the lost block ends with CRLF, as every line in the capture log does.
    EXPECT_NE(logText.find(" lost\r\n"), std::string::npos);
}

// The FF folder does not exist, so the first write fails and the capture stops with kWriteFailed,
// writing and listing nothing.
TEST(CaptureThreads, AFileThatCannotBeWrittenStopsTheCaptureInOrder) {
    Threads t("threads_fail", capture::ThreadVariant::Two, 1, "/nonexistent/folder/");
    ASSERT_TRUE(capture::StartCaptureThreads(t.shared, 1));
    // kN + 1 frames: the ninth frame launches the first block's write.
    t.Feed(0, kN + 1);
    // Waits up to about one second (500 sleeps of 2 ms) for the failed write to clear the run
    // flag.
    for (int i = 0; i < 500 && t.shared.run.Running(); ++i) os::SleepMs(2);
    EXPECT_FALSE(t.shared.run.Running());
    EXPECT_EQ(t.shared.failure.load(), capture::kWriteFailed);
    EXPECT_EQ(t.shared.writtenCount.load(), 0);
    EXPECT_TRUE(t.list.Names().empty());
    EXPECT_NE(test_support::ReadAll(t.folder + "CaptureStats.log").find(" Cannot open output file /nonexistent/folder/FF_000101_"),
              std::string::npos);
}

// A write that fails half-way (a full disk) names the whole path of the file in the log, though
// the failed write has already released the block.
TEST(CaptureThreads, AFailedWriteNamesTheFileItCouldNotWrite) {
    // /dev/full accepts the open but fails every write with no space left, which stands for a full
    // disk.
    if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full here";
    Threads t("threads_full", capture::ThreadVariant::Two, 1);
    ASSERT_TRUE(capture::StartCaptureThreads(t.shared, 1));
    t.Feed(0, kN);  // the first block is made and waits for its launch
    // The name of the block waiting for launch, the file the writer will produce.
    const std::string name = t.shared.channels[0]->block.WriterName();
    ASSERT_FALSE(name.empty());
    // The writer's temporary file becomes a link to /dev/full, so the open succeeds and the write
    // fails part way.
    fs::create_symlink("/dev/full", FFtemporaryPath(t.folder + name));
    // The launching frame starts the write that fails.
    t.Feed(0, 1);
    // Waits up to about ten seconds for the failure to stop the capture.
    for (int i = 0; i < 5000 && t.shared.run.Running(); ++i) os::SleepMs(2);
    EXPECT_FALSE(t.shared.run.Running());
    EXPECT_EQ(t.shared.failure.load(), capture::kWriteFailed);
    // A failed write leaves no file under the final name.
    EXPECT_FALSE(fs::exists(t.folder + name));
    std::string logText = test_support::ReadAll(t.folder + "CaptureStats.log");
    EXPECT_NE(logText.find(" Cannot open output file " + t.folder + name + " for writing "), std::string::npos)
        << logText;
}

// Stopping must end idle threads and one that looks busy, well within the time limit.
TEST(CaptureThreads, StoppingEndsWaitingAndBusyThreadsWithinTheLimit) {
    Threads t("threads_stop", capture::ThreadVariant::Two, 3);
    ASSERT_TRUE(capture::StartCaptureThreads(t.shared, 1));
    // A busy channel: its event is set while the run flag is cleared.
    t.shared.channels[1]->compressionEvent.Set();
    // Measures how long the stop takes; it must come in under five seconds.
    double start = os::ClockSeconds();
    EXPECT_EQ(capture::StopCaptureThreads(t.shared, 5000), 0);
    EXPECT_LT(os::ClockSeconds() - start, 5.0);
}
