#pragma once
// The acquisition events of one 2255 device: one per channel, signalled each time the device has
// filled a buffer of that channel, and waited on all together ("any of the four").
//
// Each signal is counted, so a buffer filled while the program was busy is not lost: a wait
// returns a channel as many times as its buffers were filled. Waits run on the suite's clock.
#include <array>
#include <condition_variable>
#include <mutex>

namespace grabbers::s2255 {

class AcquireEvents {
public:
    static constexpr int kChannels = 4;

    // A buffer of channel c (0..3) has been filled.
    void Signal(int channel);
    // Forget the pending signals of channel c (acquisition stopped or restarted).
    void Clear(int channel);
    // Pending signals of channel c.
    int Pending(int channel) const;
    // Waits at most timeoutMs clock milliseconds for any channel; returns a channel with a
    // pending signal (and takes one signal of it), or -1 on time-out. A negative time-out waits
    // without limit. Channels take turns, starting after the one returned last: a program
    // slower than the frames still serves every channel instead of only the lowest one.
    int WaitAny(double timeoutMs);

private:
    mutable std::mutex lock_;
    std::condition_variable changed_;
    std::array<int, kChannels> pending_{};
    int nextFirst_ = 0;  // the channel the next wait looks at first
};

}  // namespace grabbers::s2255
