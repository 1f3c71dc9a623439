#include <gtest/gtest.h>

#include <atomic>

#include "base/clock.h"
#include "base/events.h"
#include "base/threads.h"
#include "tests/support/wait.h"

TEST(Events, WaitAnyReturnsTheLowestSignalledIndex) {
    os::Event a, b, c;
    std::vector<os::Event*> all{&a, &b, &c};
    EXPECT_EQ(os::WaitAny(all, 0.0), os::kWaitTimeout);
    c.Set();
    b.Set();
    EXPECT_EQ(os::WaitAny(all, 0.0), 1);
    b.Reset();
    EXPECT_EQ(os::WaitAny(all, 0.0), 2);
    EXPECT_TRUE(c.IsSet());  // manual reset: a wait does not clear it
    c.Reset();
    EXPECT_FALSE(c.IsSet());
}

TEST(Events, WaitTimesOutOnTheClock) {
    os::ConfigureClock(0.0, 50.0);
    os::Event e;
    double start = os::ClockSeconds();
    EXPECT_FALSE(e.Wait(2000.0));  // 2 clock seconds, 40 ms real
    EXPECT_GE(os::ClockSeconds() - start, 1.99);
    os::ConfigureClock(0.0, 1.0);
}

TEST(Events, ASetFromAnotherThreadWakesTheWaiter) {
    os::Event a, b;
    os::Thread setter;
    ASSERT_TRUE(setter.Start([&] {
        os::SleepMs(20);
        b.Set();
    }));
    EXPECT_EQ(os::WaitAny({&a, &b}, os::kInfinite), 1);
    EXPECT_TRUE(setter.Join(os::kInfinite));
}

TEST(Events, ClearingTheRunFlagEndsEveryWait) {
    os::RunFlag run(1);
    os::Event never1, never2;
    std::atomic<int> results{0};
    std::atomic<int> waiting{0};
    os::Thread t1, t2;
    ASSERT_TRUE(t1.Start([&] {
        ++waiting;
        results += os::WaitAny({&never1}, os::kInfinite, &run) == os::kWaitStopped;
    }));
    ASSERT_TRUE(t2.Start([&] {
        ++waiting;
        results += never2.Wait(os::kInfinite, &run) ? 0 : 1;
    }));
    ASSERT_TRUE(test_support::WaitUntil([&] { return waiting.load() == 2; }));
    run.Set(2);  // stop pending is still "run"
    EXPECT_FALSE(test_support::WaitUntil([&] { return results.load() != 0; }, 0.05)) << "a pending stop ended a wait";
    run.Set(0);
    EXPECT_TRUE(t1.Join(5000));
    EXPECT_TRUE(t2.Join(5000));
    EXPECT_EQ(results.load(), 2);
    // A flag already clear ends a wait at once.
    EXPECT_EQ(os::WaitAny({&never1}, os::kInfinite, &run), os::kWaitStopped);
}

TEST(Threads, JoinIsBoundedAndPrioritiesAreBestEffort) {
    os::Event release;
    std::atomic<int> nice{-100};
    std::atomic<bool> done{false};
    os::Thread slow;
    ASSERT_TRUE(slow.Start([&] {
        os::SetThreadPriority(os::Priority::Idle);
        nice = os::ThreadNiceValue();
        release.Wait(os::kInfinite);
        done = true;
    }));
    EXPECT_FALSE(slow.Join(50));  // still waiting: given up, left detached
    release.Set();
    // The detached thread uses this test's variables until it ends: wait for that.
    EXPECT_TRUE(test_support::WaitUntil([&] { return done.load(); }));
    EXPECT_EQ(nice.load(), 19);
    // Raising the priority may be refused; the thread then stays at normal.
    os::Thread high;
    std::atomic<int> highNice{-100};
    ASSERT_TRUE(high.Start([&] {
        os::SetThreadPriority(os::Priority::AboveNormal);
        highNice = os::ThreadNiceValue();
    }));
    EXPECT_TRUE(high.Join(5000));
    EXPECT_LE(highNice.load(), 0);
}
