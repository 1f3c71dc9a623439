// The timers on a sped-up clock: scripts of operations, and the times each timer fired.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEventLoop>

#include <array>
#include <cmath>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "platform/forms/qt_dialogs.h"
#include "platform/forms/simple_timer.h"
#include "base/clock.h"

namespace {

// Steps fall on half seconds and fires on whole ones, so a fire may be up to just under half a
// clock second late or early without being mistaken for another; at this speed that is over
// 0.2 real seconds, which a busy machine's scheduling delays stay within.
constexpr double kSpeed = 2.0;       // clock seconds per real second
constexpr double kTolerance = 0.45;  // clock seconds either way

enum class Op { Create, Enable, Disable, Interval, AutoDisable, EmptyHandler, Destroy };
enum class Action { Nothing, ReenableOnce, BlockOnce, DestroyOther };

struct Step {
    double at;  // clock seconds after the start
    Op op;
    int timer;
    uint32_t value = 0;  // Create, Interval: milliseconds
};

struct HandlerPlan {
    int timer;
    Action action;
    double blockSeconds = 0;  // BlockOnce
    int other = -1;           // DestroyOther
};

struct Fire {
    int timer;
    double at;
};

struct TimerCase {
    const char* name;
    std::vector<Step> steps;
    std::vector<HandlerPlan> handlers;
    double end;
    std::vector<Fire> expected;
    std::vector<std::pair<int, bool>> enabledAtEnd;  // timer, Enabled at the end
};

void PrintTo(const TimerCase& c, std::ostream* out) { *out << c.name; }

class Script {
public:
    explicit Script(const TimerCase& c) : case_(c) {}

    std::vector<Fire> Run() {
        forms::EnsureApplication();
        os::ConfigureClock(0.0, kSpeed);
        start_ = os::ClockSeconds();
        size_t next = 0;
        while (Now() < case_.end) {
            while (next < case_.steps.size() && case_.steps[next].at <= Now()) Apply(case_.steps[next++]);
            // Never blocks for events: with every timer stopped none would come, and the next
            // step would wait for one.
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            os::SleepMs(2.0 * kSpeed);
        }
        // On a busy machine the last pass of events can start before the end and run after it:
        // what fires past the end is outside the case, whose fires all fall before it.
        std::erase_if(fires_, [this](const Fire& f) { return f.at >= case_.end; });
        return fires_;
    }

    bool EnabledNow(int timer) const { return timers_[timer] && timers_[timer]->Enabled(); }

    ~Script() {
        for (auto& t : timers_) t.reset();
        os::ConfigureClock(0.0, 1.0);
    }

private:
    double Now() const { return os::ClockSeconds() - start_; }

    forms::TSimpleTimer::Handler HandlerFor(int timer) {
        return [this, timer](forms::TSimpleTimer& sender) {
            fires_.push_back({timer, Now()});
            for (const HandlerPlan& plan : case_.handlers) {
                if (plan.timer != timer || done_[timer]) continue;
                done_[timer] = plan.action != Action::DestroyOther;
                if (plan.action == Action::ReenableOnce) sender.SetEnabled(true);
                if (plan.action == Action::BlockOnce) os::SleepMs(plan.blockSeconds * 1000.0);
                if (plan.action == Action::DestroyOther) timers_[plan.other].reset();
            }
        };
    }

    void Apply(const Step& s) {
        auto& t = timers_[s.timer];
        switch (s.op) {
            case Op::Create: t = std::make_unique<forms::TSimpleTimer>(s.value, HandlerFor(s.timer)); break;
            case Op::Enable: t->SetEnabled(true); break;
            case Op::Disable: t->SetEnabled(false); break;
            case Op::Interval: t->SetInterval(s.value); break;
            case Op::AutoDisable: t->SetAutoDisable(true); break;
            case Op::EmptyHandler: t->SetOnTimer(nullptr); break;
            case Op::Destroy: t.reset(); break;
        }
    }

    const TimerCase& case_;
    std::array<std::unique_ptr<forms::TSimpleTimer>, 3> timers_;
    std::array<bool, 3> done_{};
    std::vector<Fire> fires_;
    double start_ = 0;
};

}  // namespace

class SimpleTimerScript : public testing::TestWithParam<TimerCase> {};

TEST_P(SimpleTimerScript, FiresAtTheExpectedClockTimes) {
    const TimerCase& c = GetParam();
    Script script(c);
    std::vector<Fire> fires = script.Run();
    std::string seen;
    for (const Fire& f : fires) seen += " " + std::to_string(f.timer) + "@" + std::to_string(f.at);
    ASSERT_EQ(fires.size(), c.expected.size()) << "fires:" << seen;
    for (size_t i = 0; i < fires.size(); ++i) {
        EXPECT_EQ(fires[i].timer, c.expected[i].timer) << "fire " << i << ", fires:" << seen;
        EXPECT_NEAR(fires[i].at, c.expected[i].at, kTolerance) << "fire " << i << ", fires:" << seen;
    }
    for (const auto& [timer, enabled] : c.enabledAtEnd) {
        EXPECT_EQ(script.EnabledNow(timer), enabled) << "timer " << timer;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Scripts, SimpleTimerScript,
    testing::Values(
        TimerCase{"repeating", {{0, Op::Create, 0, 1000}, {0, Op::Enable, 0}}, {}, 3.5,
                  {{0, 1}, {0, 2}, {0, 3}}, {{0, true}}},
        TimerCase{"one_shot", {{0, Op::Create, 0, 1000}, {0, Op::AutoDisable, 0}, {0, Op::Enable, 0}}, {}, 3.5,
                  {{0, 1}}, {{0, false}}},
        TimerCase{"disabled_stops", {{0, Op::Create, 0, 1000}, {0, Op::Enable, 0}, {1.5, Op::Disable, 0}}, {}, 3.5,
                  {{0, 1}}, {{0, false}}},
        // Interval 0 stops the timer but Enabled still reads true; a new interval restarts it.
        TimerCase{"interval_zero_then_restart",
                  {{0, Op::Create, 0, 1000}, {0, Op::Enable, 0}, {1.5, Op::Interval, 0, 0},
                   {2.5, Op::Interval, 0, 1000}},
                  {}, 5.0, {{0, 1}, {0, 3.5}, {0, 4.5}}, {{0, true}}},
        TimerCase{"interval_zero_keeps_enabled",
                  {{0, Op::Create, 0, 1000}, {0, Op::Enable, 0}, {1.5, Op::Interval, 0, 0}}, {}, 3.5,
                  {{0, 1}}, {{0, true}}},
        TimerCase{"empty_handler_keeps_enabled",
                  {{0, Op::Create, 0, 1000}, {0, Op::Enable, 0}, {1.5, Op::EmptyHandler, 0}}, {}, 3.5,
                  {{0, 1}}, {{0, true}}},
        // Enabled := true with interval 0 starts nothing and Enabled stays false.
        TimerCase{"enable_with_interval_zero", {{0, Op::Create, 0, 0}, {0, Op::Enable, 0}}, {}, 2.0, {},
                  {{0, false}}},
        // A one-shot timer that re-enables itself fires once more, one interval later.
        TimerCase{"one_shot_reenabled_by_its_handler",
                  {{0, Op::Create, 0, 1000}, {0, Op::AutoDisable, 0}, {0, Op::Enable, 0}},
                  {{0, Action::ReenableOnce}}, 3.5, {{0, 1}, {0, 2}}, {{0, false}}},
        // A handler that blocks 3.5 s: one pending fire of each timer when it returns, then
        // their schedules go on; no backlog.
        TimerCase{"blocking_handler",
                  {{0, Op::Create, 0, 1000}, {0, Op::Enable, 0}, {0.5, Op::Create, 1, 1000}, {0.5, Op::Enable, 1}},
                  {{0, Action::BlockOnce, 3.5}}, 6.3,
                  {{0, 1}, {1, 4.5}, {0, 4.5}, {0, 5}, {1, 5.5}, {0, 6}}, {{0, true}, {1, true}}},
        // Timers 0 and 1 fall due while timer 2's handler blocks; in the pass after it, timer
        // 0's handler destroys timer 1, which is then never called.
        TimerCase{"destroyed_with_a_fire_due",
                  {{0, Op::Create, 2, 800}, {0, Op::AutoDisable, 2}, {0, Op::Enable, 2}, {0.1, Op::Create, 0, 1000},
                   {0.1, Op::Enable, 0}, {0.2, Op::Create, 1, 1000}, {0.2, Op::Enable, 1}},
                  {{2, Action::BlockOnce, 0.6}, {0, Action::DestroyOther, 0, 1}}, 2.5,
                  {{2, 0.8}, {0, 1.4}, {0, 2.1}}, {{0, true}, {2, false}}}),
    [](const testing::TestParamInfo<TimerCase>& info) { return std::string(info.param.name); });

TEST(SimpleTimerHandler, LivesFromTheFirstTimerToTheLast) {
    forms::EnsureApplication();
    uint32_t made = forms::TSimpleTimer::HandlersMade();
    {
        forms::TSimpleTimer a, b;
        EXPECT_EQ(forms::TSimpleTimer::RefCount(), 2u);
        EXPECT_EQ(forms::TSimpleTimer::HandlersMade(), made + 1);
        EXPECT_EQ(a.Interval(), 1000u);
        EXPECT_FALSE(a.Enabled());
        a.SetOnTimer([](forms::TSimpleTimer&) {});
        a.SetEnabled(true);
        EXPECT_EQ(forms::TSimpleTimer::ActiveCount(), 1u);
    }
    EXPECT_EQ(forms::TSimpleTimer::RefCount(), 0u);
    forms::TSimpleTimer c;
    EXPECT_EQ(forms::TSimpleTimer::HandlersMade(), made + 2);
    EXPECT_EQ(forms::TSimpleTimer::ActiveCount(), 0u);
}
