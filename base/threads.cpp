/*
 * Sets per-thread nice values and wraps std::thread with a done flag, held in a shared State, so
 * that Join can poll that flag against a time limit. A thread that does not end in time is
 * detached and keeps its own reference to the flag.
 */
#include "base/threads.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>

#include "base/clock.h"
#include "base/events.h"

namespace os {
namespace {

int NiceFor(Priority priority) {
    switch (priority) {
        case Priority::Idle: return 19;
        case Priority::BelowNormal: return 5;
        case Priority::Normal: return 0;
        case Priority::AboveNormal: return -5;
    }
    // An enum value outside the four listed ones gets normal priority.
    return 0;
}

// The kernel thread id, which setpriority takes in place of a process id.
pid_t ThreadId() { return static_cast<pid_t>(syscall(SYS_gettid)); }

}  // namespace

bool SetThreadPriority(Priority priority) {
    // On Linux PRIO_PROCESS with a thread id sets that one thread's nice value.
    if (setpriority(PRIO_PROCESS, static_cast<id_t>(ThreadId()), NiceFor(priority)) == 0) return true;
    // After a refused raise, the thread is asked to go to nice 0, the Normal value; false is
    // returned either way.
    if (priority == Priority::AboveNormal) setpriority(PRIO_PROCESS, static_cast<id_t>(ThreadId()), 0);
    return false;
}

int ThreadNiceValue() {
    // getpriority can rightly return -1, so errno is cleared to let a caller tell that from an
    // error.
    errno = 0;
    return getpriority(PRIO_PROCESS, static_cast<id_t>(ThreadId()));
}

Thread::~Thread() {
    // Only a thread that was neither joined nor detached is joinable here, and it is waited for
    // without limit.
    if (thread_.joinable()) Join(kInfinite);
}

bool Thread::Start(std::function<void()> body) {
    // A second Start is refused until the first thread is joined or detached.
    if (thread_.joinable()) return false;
    auto state = std::make_shared<State>();
    try {
        // The lambda holds its own copy of the shared state, so a detached thread can still set
        // done after this object is gone.
        thread_ = std::thread([state, body = std::move(body)] {
            body();
            state->done.store(true);
        });
    } catch (const std::system_error&) {
        return false;
    }
    state_ = state;
    return true;
}

bool Thread::Join(double timeoutMs) {
    if (!thread_.joinable()) return true;
    // A negative time-out skips the polling and blocks in join.
    if (timeoutMs >= 0.0) {
        // Poll the done flag in short steps; the join itself is then immediate.
        double start = ClockSeconds();
        while (!state_->done.load()) {
            // Time is read from ClockSeconds; with a 50 ms limit the flag is checked every 10 ms,
            // and with 0 a thread not yet done is detached at once.
            if ((ClockSeconds() - start) * 1000.0 >= timeoutMs) {
                thread_.detach();
                return false;
            }
            SleepMs(std::min(10.0, timeoutMs));
        }
    }
    thread_.join();
    return true;
}

}  // namespace os
