#include "base/events.h"

#include <algorithm>
#include <chrono>

#include "base/clock.h"

namespace os {
namespace {

// Every wait registers itself, with the events and run flag it watches, under one lock; a Set()
// wakes only the waits that watch that event, a cleared run flag only those that watch the flag.
// One lock keeps wait-any across several events a plain predicate wait.
struct Waiter {
    std::condition_variable condition;
    const std::vector<Event*>* events = nullptr;
    const RunFlag* run = nullptr;
};

std::mutex& WaitLock() {
    static std::mutex lock;
    return lock;
}
std::vector<Waiter*>& Waiters() {
    static std::vector<Waiter*> waiters;
    return waiters;
}

}  // namespace

void RunFlag::Set(int32_t value) {
    std::lock_guard<std::mutex> guard(WaitLock());
    value_.store(value);
    if (value != 0) return;
    for (Waiter* w : Waiters())
        if (w->run == this) w->condition.notify_one();
}

void Event::Set() {
    std::lock_guard<std::mutex> guard(WaitLock());
    signalled_.store(true);
    for (Waiter* w : Waiters())
        if (std::find(w->events->begin(), w->events->end(), this) != w->events->end())
            w->condition.notify_one();
}

void Event::Reset() { signalled_.store(false); }

bool Event::IsSet() const { return signalled_.load(); }

bool Event::Wait(double timeoutMs, const RunFlag* run) {
    std::vector<Event*> one{this};
    return WaitAny(one, timeoutMs, run) == 0;
}

int WaitAny(const std::vector<Event*>& events, double timeoutMs, const RunFlag* run) {
    int found = kWaitTimeout;
    auto ready = [&] {
        for (size_t i = 0; i < events.size(); ++i) {
            if (events[i]->signalled_.load()) {
                found = static_cast<int>(i);
                return true;
            }
        }
        if (run != nullptr && run->value_.load() == 0) {
            found = kWaitStopped;
            return true;
        }
        return false;
    };
    std::unique_lock<std::mutex> guard(WaitLock());
    if (ready()) return found;
    if (timeoutMs == 0.0) return kWaitTimeout;
    Waiter self;
    self.events = &events;
    self.run = run;
    Waiters().push_back(&self);
    bool ok = true;
    if (timeoutMs < 0.0) {
        self.condition.wait(guard, ready);
    } else {
        auto deadline = std::chrono::steady_clock::now() + RealDuration(timeoutMs);
        ok = self.condition.wait_until(guard, deadline, ready);
    }
    auto& all = Waiters();
    all.erase(std::find(all.begin(), all.end(), &self));
    return ok ? found : kWaitTimeout;
}

}  // namespace os
