#pragma once
// The per-channel compression and FF writer threads of a capture.
//
// The main thread copies a frame into the channel's buffer and sets the compression event; the
// compression thread adds it to the channel's FF block and resets the event. At a block's last
// frame the compression thread waits for the previous block's write to end (at most a minute),
// makes the products, and at the next frame sets the write event; the writer thread writes the
// file, lists its name and resets the event. A set event thus means "busy".
//
// Two variants differ only in what they log and how often they poll the writer: variant 1
// (grabusb, grab812dec, grab817) and variant 2 (grab2255, grab812). Either way a thread that
// fails (writer time-out, a file that cannot be written) clears the run flag and returns, and
// the session frame ends the capture in order.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "lib/capture/capture_log.h"
#include "lib/capture/channel_pictures.h"
#include "lib/capture/ff_block.h"
#include "lib/capture/ff_list.h"
#include "base/clock.h"
#include "base/events.h"
#include "base/threads.h"

namespace capture {

enum class ThreadVariant { One = 1, Two = 2 };

enum ThreadFailure : int { kNoFailure = 0, kWriterTimedOut = 1, kWriteFailed = 2 };

struct CaptureChannel {
    int index = 0;
    int camera = 0;
    bool signal = true;
    FFBlock block;
    std::vector<uint8_t> FFdata_ptr;  // the frame handed to the compression thread
    int32_t counter = -1;             // number of the frame last handed over
    // The name of the block that the next frame handed over starts, when the main thread chose it
    // (twin streams named alike); written by the main thread only while the compression event is
    // reset, read by the compression thread at the block's first frame. Empty: named by the clock.
    std::string presetName;
    os::Event compressionEvent;
    os::Event writeEvent;
    // Products made whose write has not been launched yet (the next frame launches it).
    std::atomic<bool> blockAwaitingLaunch{false};
    os::Thread compressionThread;
    os::Thread writerThread;
};

struct CaptureThreads {
    CaptureThreads(ThreadVariant v, FFlist& list, CaptureLog& captureLog)
        : variant(v), ffList(list), log(captureLog) {}

    ThreadVariant variant;
    os::RunFlag run{1};
    std::atomic<int32_t> writtenCount{0};
    FFlist& ffList;
    CaptureLog& log;
    std::mutex writingLock;
    std::atomic<int> failure{kNoFailure};
    double writerWaitMs = 60000.0;  // how long a compression thread waits for its writer
    // Tests only: each compression step first pauses a random 0..testDelayMs clock ms (set from
    // ORVI_CAPTURE_TEST_DELAY_MS), so that threads are busy at unforeseen times.
    double testDelayMs = 0.0;
    std::vector<std::unique_ptr<CaptureChannel>> channels;
    // Copies of each channel's newest average plane and current FF name, for the program's
    // displays (the compression threads publish them).
    ChannelPictures pictures;
};

// Thread procedures, one of each per channel.
void Thread_FFcompression(CaptureThreads& shared, int channel);
void Thread_FFcmpwrite(CaptureThreads& shared, int channel);

// The steps of the threads' start, for a program that reports them (channel -1 at the pauses).
enum class ThreadStartStep { BeforeWriter, AfterWriter, WritersPause, WritersResumed, BeforeCompression,
                             AfterCompression, CompressionPause, CompressionResumed };

// Starts every channel's writer, pauses, starts every compression thread, pauses (clock ms).
// False when the system refuses a thread; then *failedChannel is its channel index and
// *failedWriter tells a writer from a compression thread (when given). onStep, when given, is
// called at each step.
bool StartCaptureThreads(CaptureThreads& shared, double pauseMs, int* failedChannel = nullptr,
                         bool* failedWriter = nullptr,
                         const std::function<void(int channel, ThreadStartStep step)>& onStep = {});

// Main thread: hands a frame to the channel when its compression thread is free. Returns false
// when the thread is still busy (the frame is dropped and the counter does not advance).
bool HandFrame(CaptureChannel& channel, const uint8_t* frame, size_t bytes);

// Main thread: hands a channel's frame and its twin's frame over together, or neither when
// either compression thread is still busy (false). A frame that starts a block names both
// blocks alike, from the UT given, before either thread is woken: "FF_" camera, date, time,
// milliseconds and first frame number, so a twin's FF file has the same time and first frame
// as the channel's. Both counters must be equal (they advance together).
bool HandFramePair(CaptureChannel& channel, const uint8_t* frame, CaptureChannel& twin, const uint8_t* twinFrame,
                   const os::UtcTime& ut);

// After the last frame: launches the write of every block whose products were made but whose
// write was never launched, and waits (at most timeoutMs) for all writes to end.
void WriteLastBlocks(CaptureThreads& shared, double timeoutMs);

// Clears the run flag, sets every event and joins every thread, each join bounded by
// joinTimeoutMs; returns the number of threads that did not end in time.
int StopCaptureThreads(CaptureThreads& shared, double joinTimeoutMs);

// Clears the run flag under the processing lock (a thread's way to end the capture).
void ClearRunFlag(CaptureThreads& shared);

}  // namespace capture
