#pragma once
// What the session frame needs of a capture device: the program's device layer (a frame
// grabber, USB dongles, the simulated sky) implements it; the frame never names a vendor.
#include <cstddef>
#include <cstdint>

namespace capture {

struct ChannelFormat {
    int rows = 0;
    int cols = 0;
    bool signal = false;  // the channel has video
    int decimation = 1;   // the channel's frames are the camera's reduced by this factor each way
};

class FrameDevice {
public:
    virtual ~FrameDevice() = default;

    // Set up before the session starts: one format per channel, in channel order.
    virtual int Channels() const = 0;
    virtual ChannelFormat Format(int channel) const = 0;

    // Starts acquisition on every channel (start-up step 20).
    virtual void Start() = 0;
    // Called once when the capture starts, before the run's clock starts: a device that warms up
    // (frames thrown away) does it here. The session then takes every channel's signal flag
    // again (Format), so a device may decide its channels' signal only now.
    virtual void WarmUp() {}
    // Called while the session waits for its start (every pause): drain buffers, show a picture.
    virtual void WhileWaiting() = 0;
    // Waits up to the clock time-out for a frame of any channel: the channel (the lowest when
    // several are ready), or -1 when none came in time.
    virtual int WaitFrame(double timeoutMs) = 0;
    // The channel's ready frame (rows x cols bytes), or nullptr when it holds none.
    virtual const uint8_t* ReadyFrame(int channel) = 0;
    // A frame of the channel that the device holds and is not filling now (its first buffer), or
    // nullptr: at the start of the capture it stands in for the channel's average plane until the
    // first block ends (ChannelPictures::Seed), so a display has a picture at once.
    virtual const uint8_t* FirstBuffer(int /*channel*/) { return nullptr; }
    // Gives the channel's frame buffer back to the device.
    virtual void GiveBack(int channel) = 0;
    // The device's own messages when no frame came within the time-out; the frame then logs
    // "STOPPING CAPTURE", pauses frameTimeoutPauseMs and stops.
    virtual void OnFrameTimeout() = 0;
    // Stops acquisition on every channel (end step 4).
    virtual void Stop() = 0;

    // A second stream made from a channel's frames (a decimated copy), or -1 when the channel has
    // none. The twin is a channel of its own (Format, camera, FF files) that never delivers frames
    // itself: the session hands it the channel's frame made over (TwinFrame) together with the
    // channel's, both or neither, and names both streams' blocks alike.
    virtual int TwinStream(int /*channel*/) { return -1; }
    // The twin's frame made from the channel's ready frame (valid until the next call), or nullptr
    // when it cannot be made (the session then stops the capture).
    virtual const uint8_t* TwinFrame(int /*channel*/) { return nullptr; }
};

}  // namespace capture
