#include "platform/forms/simple_timer.h"

#include <QObject>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "base/clock.h"

namespace forms {

// The one hidden receiver: the running timers by identifier with their due times, and one Qt
// timer that wakes the event loop when the earliest of them falls due.
class TSimpleTimerHandler {
public:
    TSimpleTimerHandler() : wake_(new QTimer()) {
        wake_->setSingleShot(true);
        wake_->setTimerType(Qt::PreciseTimer);
        QObject::connect(wake_, &QTimer::timeout, [] { TimerWndProc(); });
        ++made;
    }
    ~TSimpleTimerHandler() {
        wake_->stop();
        if (dispatching) {
            wake_->deleteLater();  // its timeout is being delivered right now
        } else {
            delete wake_;
        }
    }

    // SetTimer: (re)starts the schedule of the timer now.
    bool SetTimer(TSimpleTimer* timer, uint64_t id, uint32_t interval) {
        double now = os::ClockSeconds();
        running_[id] = Running{timer, now, interval / 1000.0, now + interval / 1000.0};
        Rearm();
        return true;
    }

    // KillTimer: false when the timer was not running.
    bool KillTimer(uint64_t id) {
        bool found = running_.erase(id) > 0;
        Rearm();
        return found;
    }

    void AddTimer() { ++RefCount; }
    void RemoveTimer() {
        if (RefCount > 0) --RefCount;
    }

    // Calls every timer that is due, earliest first. A timer stopped or destroyed by an earlier
    // handler of the same pass is skipped; a handler that blocks leaves its timer (and every
    // other) at most one fire behind.
    static void TimerWndProc();

    uint32_t RefCount = 0;
    uint32_t ActiveCount = 0;
    static inline uint32_t made = 0;
    static inline bool dispatching = false;

private:
    struct Running {
        TSimpleTimer* timer;
        double origin;    // clock seconds when the schedule started
        double period;    // seconds
        double due;       // clock seconds of the next fire
    };

    // The first point of the schedule after t.
    static double NextDue(const Running& r, double t) {
        double periods = std::floor((t - r.origin) / r.period) + 1.0;
        return r.origin + periods * r.period;
    }

    void Rearm() {
        if (running_.empty()) {
            wake_->stop();
            return;
        }
        double earliest = running_.begin()->second.due;
        for (const auto& [id, r] : running_) earliest = std::min(earliest, r.due);
        double waitMs = std::max(0.0, (earliest - os::ClockSeconds()) * 1000.0);
        auto real = std::chrono::duration_cast<std::chrono::milliseconds>(
            os::RealDuration(waitMs) + std::chrono::microseconds(999));
        wake_->start(static_cast<int>(std::min<int64_t>(real.count(), 24LL * 3600 * 1000)));
    }

    QTimer* wake_;
    std::map<uint64_t, Running> running_;
};

namespace {

std::unique_ptr<TSimpleTimerHandler> handler;
uint64_t nextId = 1;

void AcquireTimerHandler() {
    if (!handler) handler = std::make_unique<TSimpleTimerHandler>();
    handler->AddTimer();
}

void FreeTimerHandler() {
    if (!handler) return;
    handler->RemoveTimer();
    if (handler->RefCount == 0) handler.reset();
}

}  // namespace

void TSimpleTimerHandler::TimerWndProc() {
    if (!handler) return;
    double now = os::ClockSeconds();
    std::vector<std::pair<double, uint64_t>> due;
    for (const auto& [id, r] : handler->running_) {
        if (r.due <= now) due.emplace_back(r.due, id);
    }
    std::sort(due.begin(), due.end());
    bool outer = !dispatching;
    dispatching = true;
    for (const auto& [when, id] : due) {
        if (!handler) break;
        auto it = handler->running_.find(id);
        if (it == handler->running_.end() || it->second.due > now) continue;  // stopped, or fired
        it->second.due = NextDue(it->second, now);
        TSimpleTimer* timer = it->second.timer;
        if (timer->FAutoDisable) timer->StopTimer(true);
        if (timer->FOnTimer) {
            TSimpleTimer::Handler call = timer->FOnTimer;  // the timer may go inside the call
            call(*timer);
        }
    }
    if (outer) dispatching = false;
    if (handler) handler->Rearm();
}

TSimpleTimer::TSimpleTimer() { InitTimer(1000, nullptr); }

TSimpleTimer::TSimpleTimer(uint32_t interval, Handler onTimer) {
    InitTimer(interval, std::move(onTimer));
}

TSimpleTimer::~TSimpleTimer() {
    if (FEnabled) StopTimer(true);
    // Stopped above unless only the schedule ran (interval 0 / no handler): make sure.
    if (handler) handler->KillTimer(FId);
    FreeTimerHandler();
}

void TSimpleTimer::InitTimer(uint32_t interval, Handler onTimer) {
    FId = nextId++;
    FAutoDisable = false;
    FEnabled = false;
    FInterval = interval;
    SetOnTimer(std::move(onTimer));
    AcquireTimerHandler();
}

void TSimpleTimer::SetEnabled(bool value) {
    if (value) {
        StartTimer();
    } else {
        StopTimer(true);
    }
}

void TSimpleTimer::SetInterval(uint32_t value) {
    if (value == FInterval) return;
    FInterval = value;
    if (!FEnabled) return;
    if (value != 0) {
        StartTimer();
    } else {
        StopTimer(false);
    }
}

void TSimpleTimer::SetOnTimer(Handler onTimer) {
    FOnTimer = std::move(onTimer);
    if (!FOnTimer && FEnabled) StopTimer(false);
}

bool TSimpleTimer::StartTimer() {
    if (FInterval == 0) return false;
    if (FEnabled) StopTimer(true);
    if (!handler) return false;
    bool set = handler->SetTimer(this, FId, FInterval);
    if (set) {
        FEnabled = true;
        ++handler->ActiveCount;
    }
    return set;
}

bool TSimpleTimer::StopTimer(bool clearEnabled) {
    if (clearEnabled) FEnabled = false;
    if (!handler) return false;
    bool killed = handler->KillTimer(FId);
    if (killed && handler->ActiveCount > 0) --handler->ActiveCount;
    return killed;
}

uint32_t TSimpleTimer::RefCount() { return handler ? handler->RefCount : 0; }
uint32_t TSimpleTimer::ActiveCount() { return handler ? handler->ActiveCount : 0; }
uint32_t TSimpleTimer::HandlersMade() { return TSimpleTimerHandler::made; }

}  // namespace forms
