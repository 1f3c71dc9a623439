// The device's acquisition events: every filled buffer is returned once, and a channel whose
// buffers pile up while the program is busy does not keep the others waiting.
#include <gtest/gtest.h>

#include <vector>

#include "platform/grabbers/s2255/acquire_events.h"

using grabbers::s2255::AcquireEvents;

TEST(AcquireEvents, ChannelsTakeTurnsAndEverySignalIsReturnedOnce) {
    AcquireEvents events;
    for (int k = 0; k < 4; ++k) events.Signal(0);
    events.Signal(2);
    events.Signal(3);
    std::vector<int> order;
    for (int c; (c = events.WaitAny(0.0)) >= 0;) order.push_back(c);
    EXPECT_EQ(order, (std::vector<int>{0, 2, 3, 0, 0, 0}));

    events.Signal(1);
    events.Signal(1);
    events.Clear(1);
    EXPECT_EQ(events.WaitAny(0.0), -1) << "cleared signals are forgotten";
}
