#pragma once
// Manual-reset events and the run flag that the capture threads share.
//
// An event stays signalled from Set() until Reset(). WaitAny() returns the lowest index among
// the signalled events, as the original platform's wait-any did, so that a channel with a
// lower number wins when several fired together. Every wait takes its time-out in clock
// milliseconds (base/clock.h) and may be handed a RunFlag: clearing the flag wakes every
// wait that watches it, so a thread that was busy when the stop came never waits for ever.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <vector>

namespace os {

class Event;

// Wait without limit.
constexpr double kInfinite = -1.0;

// Result of a wait that found no signalled event.
constexpr int kWaitTimeout = -1;
// Result of a wait that ended because its run flag was cleared.
constexpr int kWaitStopped = -2;

// The capture's run flag: 1 = run, 2 = stop pending, 0 = end the threads. Clearing it (Set(0))
// wakes every wait that watches it.
class RunFlag {
public:
    explicit RunFlag(int32_t value = 1) : value_(value) {}
    RunFlag(const RunFlag&) = delete;
    RunFlag& operator=(const RunFlag&) = delete;

    int32_t Get() const { return value_.load(); }
    bool Running() const { return value_.load() != 0; }
    void Set(int32_t value);

private:
    friend class Event;
    friend int WaitAny(const std::vector<Event*>&, double, const RunFlag*);
    std::atomic<int32_t> value_;
};

class Event {
public:
    Event() = default;
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;

    void Set();
    void Reset();
    // True while signalled (a wait of zero time).
    bool IsSet() const;
    // True when the event was or became signalled within the time-out; false on time-out or when
    // the run flag (if given) is or becomes 0.
    bool Wait(double timeoutMs = kInfinite, const RunFlag* run = nullptr);

private:
    friend int WaitAny(const std::vector<Event*>&, double, const RunFlag*);
    std::atomic<bool> signalled_{false};
};

// Waits until one of the events is signalled and returns the lowest signalled index;
// kWaitTimeout after the time-out, kWaitStopped when the run flag is or becomes 0.
int WaitAny(const std::vector<Event*>& events, double timeoutMs, const RunFlag* run = nullptr);

}  // namespace os
