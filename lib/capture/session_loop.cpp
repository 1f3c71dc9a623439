// The capture loop: keys, one frame of any channel per pass, the hand-over to the compression
// thread, the disk and thread checks, the detector dispatch and the planned end.
#include "lib/capture/session_state.h"
#include "base/stop_signals.h"

namespace capture {

// A block starts when the next frame number is a multiple of framesPerBlock, so the limit is
// tested only at a block's first frame, in 64 bits so that a counter at INT32_MAX cannot wrap.
// With 256 frames a block, counter 9999999 gives next 10000000, which is not a multiple of 256, so
// the result is false; counter 10000127 gives next 10000128 = 39063 × 256, so the result is true.
bool FrameNumberWouldOverflow(int32_t counter, int framesPerBlock) {
    // The next frame would start a block whose first frame number needs an eighth digit.
    int64_t next = static_cast<int64_t>(counter) + 1;
    return next % framesPerBlock == 0 && next > 9999999;
}

// The run state works as a two-step confirmation: 1 is capturing and 2 is waiting for a second
// CTRL-P. A first CTRL-P moves it to 2, a second one returns true, and any other key while at 2
// goes back to 1. Every key that does not end the capture is passed on to onKey, including the
// first CTRL-P. The result is false when no key is waiting.
bool Session::HandleKeys() {
    std::optional<int> key = keys_->ReadKey();
    if (!key) return false;
    if (*key == os::kKeyCtrlP && threads_.run.Get() == 1) {
        log_.Console(" Are you sure?  Enter CTRL-P again to verify stop capture\n");
        log_.Console("                Else any other key to continue capturing\n\n");
        threads_.run.Set(2);
    } else if (*key == os::kKeyCtrlP && threads_.run.Get() == 2) {
        if (settings_.haltLineOnCtrlP) {
            os::UtcTime now = os::SystemTimeUTC();
            log_.Both("\n CAPTURE HALTED at %02d:%02d UT\n\n", now.hour, now.minute);
        }
        return true;
    } else if (threads_.run.Get() == 2) {
        log_.Console(" Continuing with video capture,  enter CTRL-P to halt\n\n");
        threads_.run.Set(1);
    }
    if (settings_.onKey) settings_.onKey(*key);
    return false;
}

// A nonzero stop signal is logged with its name and the time; Capture returns at once, so it is
// logged once.
bool Session::StopRequested() {
    int signal = os::StopSignal();
    if (signal == 0) return false;
    os::UtcTime now = os::SystemTimeUTC();
    log_.Both("\n %s received at %02d:%02d:%02d UT: stopping the capture\n\n", os::StopSignalName(signal), now.hour,
              now.minute, now.second);
    return true;
}

// Hands the frame to the channel, and with a twin stream to both or neither. False only when the
// twin's frame cannot be made.
bool Session::HandOver(CaptureChannel& c, const uint8_t* frame, const os::UtcTime& ut) {
    // A negative or out-of-range twin index means the channel has no second stream, and the frame
    // goes to the channel alone.
    const int twin = device_.TwinStream(c.index);
    if (twin < 0 || twin >= static_cast<int>(threads_.channels.size())) {
        // A refused hand-over is reported only once the channel's counter reaches 3, so refusals
        // in a channel's first frames pass silently.
        if (!HandFrame(c, frame, c.FFdata_ptr.size()) && c.counter >= 3)
            log_.Both(settings_.skipMessage.c_str(), c.index + settings_.skipChannelBase);
        return true;
    }
    CaptureChannel& t = *threads_.channels[static_cast<size_t>(twin)];
    // Both channels are checked before either is given anything, so a pair is handed whole or not
    // at all. Each busy side reports its own skip, past its third frame.
    const bool busy = c.compressionEvent.IsSet(), twinBusy = t.compressionEvent.IsSet();
    if (busy || twinBusy) {
        if (busy && c.counter >= 3) log_.Both(settings_.skipMessage.c_str(), c.index + settings_.skipChannelBase);
        if (twinBusy && t.counter >= 3) log_.Both(settings_.twinSkipMessage.c_str(), twin + settings_.skipChannelBase);
        return true;
    }
    const uint8_t* twinFrame = device_.TwinFrame(c.index);
    // A missing twin frame is the only false result; Capture then gives the buffer back and ends
    // with TwinFailed.
    if (twinFrame == nullptr) return false;
    HandFramePair(c, frame, t, twinFrame, ut);
    return true;
}

EndCause Session::Capture() {
    // The planned end is reached only when the elapsed seconds exceed plannedSeconds_. If a disk
    // limit cut plannedSeconds_ to 0, the check before the loop usually ends the run at once.
    auto haltedAtPlannedEnd = [this] {
        if (os::ClockSeconds() - runStart_ <= plannedSeconds_) return false;
        os::UtcTime now = os::SystemTimeUTC();
        log_.Both("\n CAPTURE HALTED at %02d:%02d UT\n\n", now.hour, now.minute);
        return true;
    };
    // The start conditions are tested in order: no signal, no disk room, already past the planned
    // end. Each returns before any frame is waited for.
    if (channelsWithSignal_ == 0) {
        log_.Both(" ====> No video signal on any channel, nothing to capture\n");
        return EndCause::NoSignal;
    }
    if (noRoomAtStart_) {
        os::UtcTime now = os::SystemTimeUTC();
        log_.Log("%04d-%02d-%02d %02d:%02d:%02d.%03d ===> HALTING PROCESS: Disk space is nearly full\n", now.year,
                 now.month, now.day, now.hour, now.minute, now.second, now.millisecond);
        return EndCause::DiskFull;
    }
    if (haltedAtPlannedEnd()) return EndCause::Planned;
    const int n = settings_.framesPerBlock;
    for (;;) {
        if (HandleKeys()) return EndCause::CtrlP;
        if (StopRequested()) return EndCause::StopSignal;

        // Any result outside the channel range counts as a timeout. The device is told, and the
        // pause lets it settle before the capture ends.
        int ch = device_.WaitFrame(settings_.frameTimeoutMs);
        if (ch < 0 || ch >= static_cast<int>(threads_.channels.size())) {
            device_.OnFrameTimeout();
            os::UtcTime now = os::SystemTimeUTC();
            log_.Log("%04d-%02d-%02d %02d:%02d:%02d.%03d    STOPPING CAPTURE\n", now.year, now.month, now.day,
                     now.hour, now.minute, now.second, now.millisecond);
            os::SleepMs(settings_.frameTimeoutPauseMs);
            return EndCause::FrameTimeout;
        }
        os::UtcTime ut = os::SystemTimeUTC();
        double t = os::ClockSeconds();
        CaptureChannel& c = *threads_.channels[static_cast<size_t>(ch)];
        // Timing is recorded for every channel that delivers, with or without signal, before its
        // frame is read.
        timingLogs_.Frame(timing_[static_cast<size_t>(ch)], c.counter, t, ut);

        const uint8_t* frame = device_.ReadyFrame(ch);
        if (frame != nullptr && c.signal) {
            // The frame-number limit is checked before the hand-over. Both early returns give the
            // buffer back themselves, because the shared give-back below is skipped.
            if (FrameNumberWouldOverflow(c.counter, n)) {
                device_.GiveBack(ch);
                log_.Both(" ====> Frame number limit 9999999 reached on channel %d, stopping capture\n", ch);
                return EndCause::FrameNumberLimit;
            }
            if (!HandOver(c, frame, ut)) {
                device_.GiveBack(ch);
                log_.Both(" ====> The second stream of channel %d could not be made, stopping capture\n", ch);
                return EndCause::TwinFailed;
            }
        }
        // Every frame that was read goes back to the device, including frames of channels without
        // signal.
        if (frame != nullptr) device_.GiveBack(ch);
        if (settings_.onFrame) settings_.onFrame(ch);

        // writtenCount is shared with the writer threads. The capture stops once it reaches the
        // FF-file capacity computed in PlanAndMeasureDisk.
        if (threads_.writtenCount.load() >= diskCapacity_) {
            log_.Log("%04d-%02d-%02d %02d:%02d:%02d.%03d ===> HALTING PROCESS: Disk space is nearly full\n", ut.year,
                     ut.month, ut.day, ut.hour, ut.minute, ut.second, ut.millisecond);
            log_.Console(" ===> HALTING PROCESS: Disk space is nearly full\n");
            return EndCause::DiskFull;
        }

        // A negative archive flag turns off detection: nothing is dispatched and no detection
        // result is taken.
        if (settings_.archiveFlag >= 0) {
            pool_->Dispatch(ffList_);
            if (auto done = pool_->TakeLatestDetection(); done && settings_.onDetection) settings_.onDetection(*done);
        }

        // A run state that no longer reads as running ends the capture as ThreadFailed. The
        // planned end is then checked after every frame.
        if (!threads_.run.Running()) return EndCause::ThreadFailed;
        if (haltedAtPlannedEnd()) return EndCause::Planned;
    }
}

}  // namespace capture
