#pragma once
// Threads with a priority, and a join with a time limit so that the end of a program never
// hangs on a thread that does not come back.
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace os {

enum class Priority { Idle, BelowNormal, Normal, AboveNormal };

// Sets the calling thread's priority. Best effort: Linux gives each thread its own nice value;
// raising it above normal needs privileges that an unattended station may not have, so a
// refusal leaves the thread at normal priority and returns false.
bool SetThreadPriority(Priority priority);

// The calling thread's nice value (0 = normal, 19 = idle).
int ThreadNiceValue();

class Thread {
public:
    Thread() = default;
    ~Thread();
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    // Starts the body on a new thread; false when the system refuses a thread.
    bool Start(std::function<void()> body);
    bool Started() const { return thread_.joinable(); }
    bool Finished() const { return state_ && state_->done.load(); }
    // Waits up to the clock time-out (kInfinite: no limit) for the thread to end and joins it.
    // A thread that does not end in time is left running, detached, and false is returned.
    bool Join(double timeoutMs);

private:
    struct State {
        std::atomic<bool> done{false};
    };
    std::shared_ptr<State> state_;
    std::thread thread_;
};

}  // namespace os
