#pragma once
// Millisecond timers on the program's event loop: plain objects, any number of them, one hidden
// receiver for all (TSimpleTimerHandler), each timer's handler called on the main thread.
//
// Due times are on the suite's clock (os::ClockSeconds), and the waits are real durations of
// it (os::RealDuration), so ORVI_CLOCK_SPEED shortens a night in tests and ORVI_CLOCK_OFFSET_S
// starts it near a sun crossing.
//
// A running timer keeps its own schedule: it falls due every Interval after it was started.
// Like a window timer, it holds at most one pending fire: a handler that blocks for several
// intervals (the night run blocks for the whole night) gets one call as soon as the loop is
// free again, then the schedule goes on, with no backlog of calls.
//
// The state rules:
//  - a timer is created disabled (interval 1000 and no handler by default);
//  - Enabled := true starts it (restarting the schedule); with interval 0 it starts nothing and
//    Enabled stays false; Enabled := false stops it;
//  - Interval := 0 or OnTimer := empty on an enabled timer stops it but leaves Enabled true;
//    a later non-zero Interval on the enabled timer restarts it;
//  - AutoDisable: the timer is stopped (Enabled false) just before each call, so it fires once;
//    a handler that sets Enabled := true again arms it for one more interval;
//  - a destroyed timer is never called, even when it was due in the same pass as a timer whose
//    handler destroyed it.
// All of it happens on the main thread; nothing is locked.
#include <cstdint>
#include <functional>

namespace forms {

class TSimpleTimer {
public:
    using Handler = std::function<void(TSimpleTimer& sender)>;

    TSimpleTimer();                                     // interval 1000, no handler
    TSimpleTimer(uint32_t interval, Handler onTimer);  // the given interval and handler
    ~TSimpleTimer();
    TSimpleTimer(const TSimpleTimer&) = delete;
    TSimpleTimer& operator=(const TSimpleTimer&) = delete;

    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool value);  // WriteEnabled
    uint32_t Interval() const { return FInterval; }
    void SetInterval(uint32_t value);  // WriteInterval
    bool AutoDisable() const { return FAutoDisable; }
    void SetAutoDisable(bool value) { FAutoDisable = value; }
    int32_t Tag() const { return FTag; }
    void SetTag(int32_t value) { FTag = value; }
    void SetOnTimer(Handler handler);  // WriteOnTimer
    bool HasOnTimer() const { return static_cast<bool>(FOnTimer); }

    // The number of timers that exist and of those running, and how many hidden receivers have
    // been made so far (one lives from the first timer's creation to the last one's end).
    static uint32_t RefCount();
    static uint32_t ActiveCount();
    static uint32_t HandlersMade();

private:
    friend class TSimpleTimerHandler;
    void InitTimer(uint32_t interval, Handler onTimer);
    bool StartTimer();
    bool StopTimer(bool clearEnabled);

    uint64_t FId = 0;  // never reused, so a stale due entry cannot reach another timer
    bool FEnabled = false;
    uint32_t FInterval = 1000;
    bool FAutoDisable = false;
    int32_t FTag = 0;
    Handler FOnTimer;
};

}  // namespace forms
