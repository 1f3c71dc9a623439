// The start-up's timers: their intervals (step 16) and arming (step 17).
//
// Intervals are differences of UT instants, so a daylight-saving change between now and the
// event does not move the event by an hour. Where there is no sunset tonight the night run
// starts at once; where there is no sunrise no power-off timer is armed (the night run powers
// the cameras off itself when it ends).
#include <cmath>
#include <cstdio>
#include <string>

#include "lib/station/log.h"
#include "scheduler/duskwatch.h"
#include "scheduler/time_text.h"

namespace scheduler {
TimerPlan Duskwatch::PlanTimers() {
    TimerPlan plan;
    long double now = startedAt_;
    plan.delay = (state_.sun.sunset - now) * 1000.0L;
    // A positive SunAngle= is a duration in hours: the capture starts at once.
    if (state_.sunAngle > 0 || plan.delay < 0) plan.delay = 0;
    long double on = plan.delay - 600000.0L;  // ten minutes before the night run
    plan.powerOn = on > 0 ? static_cast<uint32_t>(std::trunc(on)) : 0;
    if (state_.sun.sunrise != 0) {
        plan.powerOff = true;
        plan.powerOffInterval =
            static_cast<int64_t>(std::trunc((state_.sun.sunrise - now) * 1000.0L + 300000.0L));
    } else {
        station::WriteLogLine("No sunrise tonight: no power-off timer, the night run powers off");
    }
    station::WriteLogLine("Delay : " + RealText(plan.delay));
    station::WriteLogLine("MaxCardinal : 4294967295");
    station::WriteLogLine("LongDelay : " + std::to_string(static_cast<int64_t>(std::trunc(plan.delay))));
    return plan;
}

void Duskwatch::ArmTimers(const TimerPlan& plan) {
    for (auto& timer : timers_) timer = std::make_unique<forms::TSimpleTimer>();
    auto arm = [](forms::TSimpleTimer& timer, uint32_t interval, forms::TSimpleTimer::Handler handler,
                  bool autoDisable) {
        timer.SetInterval(interval);
        timer.SetOnTimer(std::move(handler));
        timer.SetAutoDisable(autoDisable);
        timer.SetEnabled(true);
    };
    // Power on.
    if (plan.powerOn != 0) {
        arm(*Timer(3), plan.powerOn, [this](forms::TSimpleTimer&) { TimerProc3(); }, true);
    } else {
        TimerProc3();
    }
    // The countdown and the night run.
    auto delay = static_cast<uint32_t>(std::trunc(plan.delay));
    if (delay != 0) {
        arm(*Timer(1), 1000, [this](forms::TSimpleTimer&) { TimerProc1(); }, false);
        arm(*Timer(2), delay, [this](forms::TSimpleTimer&) { TimerProc2(); }, true);
    } else {
        TimerProc2();
    }
    // Power off.
    if (!plan.powerOff) return;
    if (plan.powerOffInterval > 0) {
        arm(*Timer(4), static_cast<uint32_t>(plan.powerOffInterval), [this](forms::TSimpleTimer&) { TimerProc4(); },
            true);
    } else {
        TimerProc4();
    }
}

}  // namespace scheduler
