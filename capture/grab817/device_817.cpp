/*
 * Device817 serves the 817 kit to the capture session one frame at a time. SetUp opens the
 * channels, and the first WaitFrame sets their video and capture modes. Each later WaitFrame
 * blocks on the kit until a usable BMP buffer arrives, copies it into that channel's own frame and
 * releases it. ReadyFrame and Newest hand out those copies. When a wait gives no frame,
 * endMessage_ keeps the reason and OnFrameTimeout says it. Fail ends the program with an exit code
 * taken from the kit's code, and Close closes the channels only once.
 */
#include "capture/grab817/device_817.h"

#include <cstring>

#include "lib/capture/exit_codes.h"
#include "common/text/text_lines.h"
#include "base/clock.h"
#include "base/fatal.h"

namespace grab817 {

namespace s817 = grabbers::s817;


namespace {
// Pause in seconds passed to os::FatalExit by Fail.
constexpr double kFatalPause = 15.0;
}

Device817::Device817(s817::S817Sdk& sdk, Say say) : sdk_(sdk), say_(std::move(say)) {
    // Each channel's copy starts as a whole frame filled with 15, so Newest and ReadyFrame give a
    // full buffer before any frame has arrived.
    for (auto& f : frames_) f.assign(static_cast<size_t>(s817::kFrameBytes), 15);
}

void Device817::Fail(const std::string& message, long code) {
    // The kit's code is mapped to an exit code; when the mapping changes it, a second line names
    // both codes before the program ends.
    int exitCode = capture::SdkExitCode(code);
    say_(message);
    if (exitCode != code)
        say_(common::text::Format(" ====> The Sensoray 817 library's code %ld cannot be an exit code: exit code %d\n", code, exitCode));
    os::FatalExit("", exitCode, kFatalPause);
}

void Device817::SetUp() {
    // The kit numbers channels from 1; the first channel that fails to open ends the program, so
    // the later ones stay unopened and opened_ stays false.
    for (int c = 1; c <= kChannels; ++c) {
        if (int32_t r = sdk_.S817_OpenChannel(1, c, settings_.words))
            Fail(common::text::Format(" ====> ERROR %d: Could not set up video digitizer device 817 for sensoray channel %d\n", r, c), r);
        say_(common::text::Format(" Sensoray channel %2d initialized\n", c));
    }
    opened_ = true;
}

void Device817::StartCapture() {
    for (int c = 1; c <= kChannels; ++c)
        if (int32_t r = sdk_.S817_SetVideoMode(1, c, settings_.words))
            Fail(common::text::Format(" ====> ERROR %d: Could not set video mode on device 817 for Sensoray channel %d\n", r, c), r);
    // Words 7 and 8 are set only after the video-mode calls have taken the whole settings, and the
    // capture-mode call receives a pointer starting at word 7.
    settings_.words[7] = 0;
    settings_.words[8] = 2;
    for (int c = 1; c <= kChannels; ++c)
        if (int32_t r = sdk_.S817_SetCaptureMode(1, c, &settings_.words[7]))
            Fail(common::text::Format(" ====> ERROR %d: Could not set continuous capture mode on device 817 for Sensoray channel %d\n",
                        r, c),
                 r);
    capturing_ = true;
}

int Device817::WaitFrame(double timeoutMs) {
    // The modes are set on the first wait, so SetUp alone does not start the capture.
    if (!capturing_) StartCapture();
    const double deadline = os::ClockSeconds() + timeoutMs / 1000.0;
    const char* const noUsableFrame = " ====> ERROR: Video digitizer device 817 gave no usable frame in time\n";
    bool passedOver = false;  // a buffer came in this wait but could not be used
    for (;;) {
        // Buffers that cannot be used do not count as frames: past the time-out the capture ends.
        if (os::ClockSeconds() > deadline) {
            endMessage_ = noUsableFrame;
            return -1;
        }
        int32_t channel = 0, flags = 0;
        // Each block-done call waits for what is left, capped at 500 ms and never under 1 ms: 1200
        // ms left gives 500, and 0.3 ms left gives 1.
        const double left = std::max(1.0, (deadline - os::ClockSeconds()) * 1000.0);
        if (int32_t r = sdk_.S817_BlockDone(1, static_cast<int32_t>(std::min(left, 500.0)), channel, flags)) {
            // If a buffer was already passed over in this wait, the time-out is reported as no
            // usable frame instead of with the kit's code.
            endMessage_ = passedOver ? std::string(noUsableFrame)
                                     : common::text::Format(" ====> ERROR %d: Video digitizer device 817 timed out waiting for next frame\n", r);
            return -1;
        }
        // The flag is cleared only by returning a frame, so any skipped buffer below keeps it set.
        passedOver = true;  // until this buffer turns out to be a usable frame
        if (channel < 1 || channel > kChannels) {
            // Never an index: a channel the device does not have is reported and passed over.
            say_(common::text::Format(" ====> Video digitizer device 817 named channel %d, outside 1..16: buffer passed over\n",
                        channel));
            continue;
        }
        s817::S817BufferRecord record;
        // A ready JPEG buffer is fetched and released straight away; only the BMP buffer becomes a
        // frame.
        if (flags & s817::kJpegReady) {
            if (int32_t r = sdk_.S817_GetBuffer(1, channel, record, s817::kKindJpeg)) {
                endMessage_ =
                    common::text::Format(" ====> ERROR %d: Video digitizer device 817 GetBuffer JPEG failure Sensoray channel %d\n", r, channel);
                return -1;
            }
            sdk_.S817_ReleaseBuffer(1, channel, record.handle, s817::kKindJpeg);
        }
        if (!(flags & s817::kBmpReady)) continue;
        if (int32_t r = sdk_.S817_GetBuffer(1, channel, record, s817::kKindBmp)) {
            endMessage_ =
                common::text::Format(" ====> ERROR %d: Video digitizer device 817 GetBuffer BMP failure Sensoray channel %d\n", r, channel);
            return -1;
        }
        // A missing or short image would make the copy below read past the buffer, so the buffer
        // is given back and the wait goes on.
        if (record.image == nullptr || record.bytes < s817::kFrameBytes) {
            say_(common::text::Format(" ====> Sensoray channel %d buffer holds %d bytes, less than a frame of %d: frame dropped\n",
                        channel, record.bytes, s817::kFrameBytes));
            sdk_.S817_ReleaseBuffer(1, channel, record.handle, s817::kKindBmp);
            continue;
        }
        // The frame is copied before the buffer is given back, and the returned stream index is
        // the channel number less one.
        std::memcpy(frames_[static_cast<size_t>(channel - 1)].data(), record.image, static_cast<size_t>(s817::kFrameBytes));
        sdk_.S817_ReleaseBuffer(1, channel, record.handle, s817::kKindBmp);
        return channel - 1;
    }
}

const uint8_t* Device817::ReadyFrame(int stream) {
    // Out-of-range streams give nullptr, whereas Newest does no check.
    if (stream < 0 || stream >= kChannels) return nullptr;
    return frames_[static_cast<size_t>(stream)].data();
}

// Only reports; the capture is ended by the session after WaitFrame returns -1.
void Device817::OnFrameTimeout() { say_(endMessage_); }

void Device817::Close() {
    // opened_ lets Close act only once: run_817 calls it from onRelease and again after the
    // session.
    if (!opened_) return;
    opened_ = false;
    for (int c = 1; c <= kChannels; ++c) {
        say_(common::text::Format(" Shutting down Sensoray channel = %d\n", c));
        // A failed close is only reported, and the loop goes on to the next channel.
        if (int32_t r = sdk_.S817_CloseChannel(1, c))
            say_(common::text::Format(" ====> ERROR %d: Could not shut down video digitizer device 817 for Sensoray channel %d\n", r, c));
    }
}

}  // namespace grab817
