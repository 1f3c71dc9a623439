/*
 * Runs each channel's two worker threads and the main thread's hand-over of frames to them. The
 * main thread copies a frame into the channel's buffer, advances the counter and sets the
 * compression event. The compression thread compresses the frame into the channel's FF block,
 * makes the products at a block's last frame, and sets the write event at the next block's first
 * frame. The writer thread then writes the file and lists its name. Each event stays set while its
 * thread works, so the threads poll events rather than lock. A failing thread stores its cause in
 * failure, clears the run flag and returns.
 */
#include "lib/capture/ff_threads.h"

#include <cstring>
#include <random>

#include "base/clock.h"

namespace capture {
namespace {

// Wall-clock UT as hh:mm:ss, the prefix of variant 2's log lines.
std::string Hms() {
    os::UtcTime t = os::SystemTimeUTC();
    return Format("%02d:%02d:%02d", t.hour, t.minute, t.second);
}

// Waits for the channel's previous write to end; false after the variant's time-out.
bool WaitForWriter(CaptureThreads& shared, CaptureChannel& c) {
    double pause = shared.variant == ThreadVariant::One ? 10.0 : 30.0;
    // Number of polls before giving up: with the default 60000 ms, variant 1 polls 6000 times
    // every 10 ms and variant 2 polls 2000 times every 30 ms.
    long pauses = static_cast<long>(shared.writerWaitMs / pause);
    for (long i = 0; c.writeEvent.IsSet(); ++i) {
        if (i >= pauses) return false;
        os::SleepMs(pause);
    }
    return true;
}

void LogWriterTimeout(CaptureThreads& shared, int channel) {
    std::lock_guard<std::recursive_mutex> guard(shared.log.Lock());
    if (shared.variant == ThreadVariant::One) {
        shared.log.Log("Compression thread %d timed out after 1 minute\n", channel);
        shared.log.Log("   while waiting for FF file write to complete.\n");
    } else {
        shared.log.Log("%s  Compression thread channel %d timed out after 1 minute\n", Hms().c_str(), channel);
        shared.log.Log("                while waiting for FF file write to complete.\n");
    }
    shared.log.Log("Exiting program.\n");
}

}  // namespace

void ClearRunFlag(CaptureThreads& shared) {
    // The flag is cleared under the FF list's processing lock, so a thread holding that lock sees
    // it unchanged until it releases the lock.
    std::lock_guard<std::mutex> guard(shared.ffList.ProcessingLock());
    shared.run.Set(0);
}

void Thread_FFcompression(CaptureThreads& shared, int channel) {
    CaptureChannel& c = *shared.channels[static_cast<size_t>(channel)];
    const bool v2 = shared.variant == ThreadVariant::Two;
    os::SetThreadPriority(os::Priority::AboveNormal);
    if (v2)
        shared.log.Log("%s  Started Thread_FFcompression for compression of channel = %d\n", Hms().c_str(), channel);
    else
        shared.log.Log("Thread_FFcompression channel index = %d\n", channel);
    const int32_t n = c.block.FramesPerBlock();
    // Seeded by channel, so each channel's test delays differ from the others' and repeat from run
    // to run.
    std::minstd_rand delays(static_cast<unsigned>(channel) + 1u);
    for (;;) {
        // StopCaptureThreads also sets this event, so the run check below is what tells a stop
        // from a frame.
        os::WaitAny({&c.compressionEvent}, os::kInfinite, &shared.run);
        if (!shared.run.Running()) return;
        // Pauses between 0 and 0.999 of testDelayMs: the draw modulo 1000, divided by 1000.
        if (shared.testDelayMs > 0.0) os::SleepMs(shared.testDelayMs * static_cast<double>(delays() % 1000) / 1000.0);
        // k is never negative here, because the main thread sets the event only at counter >= 0.
        // With n = 256, frame 300 is frame 44 of its block.
        const int32_t k = c.counter;
        if (v2 && (k % n == 0 || k % n == n - 1))
            shared.log.Log("%s  Compressing frame %d for channel %d\n", Hms().c_str(), k % n, channel);
        c.block.Compress(c.FFdata_ptr.data(), k);
        // At a block's first frame, a name the main thread preset (HandFramePair) replaces the
        // block's own name, and the displays get the name.
        if (k % n == 0) {
            if (!c.presetName.empty()) c.block.Rename(c.presetName);
            shared.pictures.PublishName(channel, c.block.Name());
        }
        // Only frames from n - 2 on can end or follow a block, so k = 0 never launches a write.
        // With n = 256, frame 255 makes the products, and frame 256 launches their write after
        // frame 256 is already compressed into the next block.
        if (k > n - 3) {
            if ((k + 1) % n == 0) {
                if (v2) shared.log.Log("%s  Creating final compression products for channel %d\n", Hms().c_str(), channel);
                // The planes are shared with the writer: the previous block must be on disk
                // before this block's products overwrite them.
                bool writerReady = WaitForWriter(shared, c);
                if (!writerReady) LogWriterTimeout(shared, channel);
                // Taken before Products() so that the loss message names this block.
                std::string blockName = c.block.Name();
                if (writerReady && !c.block.Products()) {
                    // The writer still holds both blocks: this one is lost, which a capture
                    // must not do quietly; it stops as when the writer is too slow.
                    shared.log.Both("%s  Compression thread channel %d: FF writer still holds two blocks, "
                                    "block %s lost\n",
                                    Hms().c_str(), channel, blockName.c_str());
                    shared.log.Both("Exiting program.\n");
                    writerReady = false;
                }
                if (!writerReady) {
                    // The cause is stored before the run flag is cleared, so whoever finds the
                    // flag clear can read why.
                    shared.failure.store(kWriterTimedOut);
                    ClearRunFlag(shared);
                    // Reset so that the event does not stay busy after the thread has gone.
                    c.compressionEvent.Reset();
                    return;
                }
                shared.pictures.PublishAverage(channel, c.block.AveragePlane(), c.block.Rows(), c.block.Cols(),
                                               c.block.MaxpixelPlane());
                // The write is launched at the next frame, or by WriteLastBlocks if no frame
                // comes.
                c.blockAwaitingLaunch.store(true);
            } else if ((k + 1) % n == 1 && c.blockAwaitingLaunch.load()) {
                if (v2) shared.log.Log("%s  Launched FF writing thread for channel %d\n", Hms().c_str(), channel);
                c.blockAwaitingLaunch.store(false);
                c.writeEvent.Set();
            }
        }
        // Reset last: until now the main thread treats the channel as busy and leaves FFdata_ptr
        // and presetName alone.
        c.compressionEvent.Reset();
    }
}

void Thread_FFcmpwrite(CaptureThreads& shared, int channel) {
    CaptureChannel& c = *shared.channels[static_cast<size_t>(channel)];
    const bool v2 = shared.variant == ThreadVariant::Two;
    os::SetThreadPriority(os::Priority::Normal);
    if (v2)
        shared.log.Log("%s  Started Thread_FFcmpwrite for FF writes of channel = %d\n", Hms().c_str(), channel);
    else
        shared.log.Log("Thread_FFcmpwrite channel index = %d\n", channel);
    for (;;) {
        os::WaitAny({&c.writeEvent}, os::kInfinite, &shared.run);
        if (!shared.run.Running()) return;
        // Write gets &name and may change it, so the name logged and listed afterwards is the one
        // written.
        std::string name = c.block.WriterName();
        // Taken now: a failed write releases the block, and with it the name.
        const std::string path = c.block.WriterPath();
        if (v2) shared.log.Log("%s  Thread_FFcmpwrite channel %d started writing %s\n", Hms().c_str(), channel, name.c_str());
        std::string error;
        bool written;
        {
            // writingLock lets only one writer thread, of any channel, write at a time.
            std::lock_guard<std::mutex> guard(shared.writingLock);
            written = c.block.Write(&name, &error);
        }
        if (!written) {
            shared.log.Both(" Cannot open output file %s for writing \n", path.c_str());
            shared.log.Both(" ===> %s\n", error.c_str());
            shared.failure.store(kWriteFailed);
            ClearRunFlag(shared);
            c.writeEvent.Reset();
            return;
        }
        // Counted and listed before the event is reset, so a compression thread waiting for this
        // writer sees the write end only after the name is in the FF list.
        shared.writtenCount.fetch_add(1);
        if (v2) shared.log.Log("%s  Thread_FFcmpwrite channel %d finished writing %s\n", Hms().c_str(), channel, name.c_str());
        shared.ffList.Add(name);
        c.writeEvent.Reset();
    }
}

bool StartCaptureThreads(CaptureThreads& shared, double pauseMs, int* failedChannel, bool* failedWriter,
                         const std::function<void(int channel, ThreadStartStep step)>& onStep) {
    auto failed = [&](int channel, bool writer) {
        if (failedChannel != nullptr) *failedChannel = channel;
        if (failedWriter != nullptr) *failedWriter = writer;
        return false;
    };
    auto step = [&](int channel, ThreadStartStep s) {
        if (onStep) onStep(channel, s);
    };
    // Writers start first, so each one is waiting before any compression thread can launch a
    // write.
    for (auto& c : shared.channels) {
        int i = c->index;
        step(i, ThreadStartStep::BeforeWriter);
        // i is copied into the lambda because it goes out of scope when the iteration ends; shared
        // is taken by reference and must outlive the thread.
        if (!c->writerThread.Start([&shared, i] { Thread_FFcmpwrite(shared, i); })) return failed(i, true);
        step(i, ThreadStartStep::AfterWriter);
    }
    step(-1, ThreadStartStep::WritersPause);
    os::SleepMs(pauseMs);
    step(-1, ThreadStartStep::WritersResumed);
    for (auto& c : shared.channels) {
        int i = c->index;
        step(i, ThreadStartStep::BeforeCompression);
        if (!c->compressionThread.Start([&shared, i] { Thread_FFcompression(shared, i); })) return failed(i, false);
        step(i, ThreadStartStep::AfterCompression);
    }
    step(-1, ThreadStartStep::CompressionPause);
    os::SleepMs(pauseMs);
    step(-1, ThreadStartStep::CompressionResumed);
    return true;
}

bool HandFrame(CaptureChannel& c, const uint8_t* frame, size_t bytes) {
    // A busy thread still owns the buffer, so the frame is dropped and the counter does not
    // advance.
    if (c.compressionEvent.IsSet()) return false;
    // At most the buffer's size is copied; a shorter frame leaves the buffer's tail as it was.
    std::memcpy(c.FFdata_ptr.data(), frame, std::min(bytes, c.FFdata_ptr.size()));
    c.counter += 1;
    // A negative counter (the stagger of a channel's first block) advances without waking the
    // thread. A counter starting at -86 first wakes it at the 86th frame.
    if (c.counter >= 0) c.compressionEvent.Set();
    return true;
}

bool HandFramePair(CaptureChannel& c, const uint8_t* frame, CaptureChannel& twin, const uint8_t* twinFrame,
                   const os::UtcTime& ut) {
    // Both threads must be free, so the two streams never drift a frame apart.
    if (c.compressionEvent.IsSet() || twin.compressionEvent.IsSet()) return false;
    std::memcpy(c.FFdata_ptr.data(), frame, c.FFdata_ptr.size());
    std::memcpy(twin.FFdata_ptr.data(), twinFrame, twin.FFdata_ptr.size());
    c.counter += 1;
    twin.counter += 1;
    const int32_t n = c.block.FramesPerBlock();
    // Only c's counter is tested, because the twin's is taken to be equal.
    if (c.counter >= 0 && c.counter % n == 0) {
        auto name = [&](int camera) {
            // The two names share the UT and c's frame number and differ only in the six-digit
            // camera; the frame number fills seven digits.
            return Format("FF_%06d_%04d%02d%02d_%02d%02d%02d_%03d_%07d.bin", camera, ut.year, ut.month, ut.day,
                          ut.hour, ut.minute, ut.second, ut.millisecond, c.counter);
        };
        c.presetName = name(c.camera);
        twin.presetName = name(twin.camera);
    }
    if (c.counter >= 0) c.compressionEvent.Set();
    if (twin.counter >= 0) twin.compressionEvent.Set();
    return true;
}

void WriteLastBlocks(CaptureThreads& shared, double timeoutMs) {
    // A failure has already cleared the run flag, so nothing more is launched.
    if (!shared.run.Running()) return;
    double start = os::ClockSeconds();
    // One deadline, measured from this call, is shared by all channels.
    auto timeLeft = [&] { return timeoutMs - (os::ClockSeconds() - start) * 1000.0; };
    for (auto& c : shared.channels) {
        // Skipped when nothing awaits launch, or when the compression thread is still busy and may
        // launch the write itself.
        if (!c->blockAwaitingLaunch.load() || c->compressionEvent.IsSet()) continue;
        while (c->writeEvent.IsSet() && timeLeft() > 0.0) os::SleepMs(10.0);
        // A writer still busy at the deadline leaves its block unlaunched.
        if (c->writeEvent.IsSet()) continue;
        c->blockAwaitingLaunch.store(false);
        shared.log.Both("%s  Writing the last complete block of channel %d\n", Hms().c_str(), c->index);
        c->writeEvent.Set();
    }
    // Waits for every write to end, giving up at the deadline or when a failure clears the run
    // flag.
    for (auto& c : shared.channels)
        while (c->writeEvent.IsSet() && shared.run.Running() && timeLeft() > 0.0) os::SleepMs(10.0);
}

int StopCaptureThreads(CaptureThreads& shared, double joinTimeoutMs) {
    // The flag is cleared before the events are set, so each woken thread finds it clear and
    // returns instead of compressing or writing.
    ClearRunFlag(shared);
    for (auto& c : shared.channels) c->compressionEvent.Set();
    for (auto& c : shared.channels) c->writeEvent.Set();
    int stuck = 0;
    for (auto& c : shared.channels) {
        // Up to two stuck threads are counted per channel.
        if (!c->compressionThread.Join(joinTimeoutMs)) ++stuck;
        if (!c->writerThread.Join(joinTimeoutMs)) ++stuck;
    }
    return stuck;
}

}  // namespace capture
