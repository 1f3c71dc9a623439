#pragma once
// FFlist: the names of the FF files written so far, in the order their writes finished, and
// how many of them have been handed to a detector.
//
// Writer threads add names under the processing lock; the main thread alone dispatches. The
// list grows as needed: a night of small blocks writes far more names than any fixed table
// sized for 256-frame blocks would hold.
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace capture {

class FFlist {
public:
    explicit FFlist(size_t expectedNames = 0) { names_.reserve(expectedNames); }

    // Writer threads: adds a written file's bare name.
    void Add(const std::string& name);

    // Index of the last name added (-1 when none), read under the processing lock.
    int64_t Index() const;
    // Index of the last name given to a detector (-1 when none); main thread only.
    int64_t Dispatched() const { return dispatched_; }
    // Names written but not yet dispatched.
    int64_t Waiting() const { return Index() - dispatched_; }
    // Takes the next undispatched name; main thread only, and only when Waiting() > 0.
    std::string NextToDispatch();

    std::string Name(int64_t index) const;
    std::vector<std::string> Names() const;

    // The processing lock, which also guards a thread's clearing of the run flag.
    std::mutex& ProcessingLock() const { return lock_; }

private:
    mutable std::mutex lock_;
    std::vector<std::string> names_;
    int64_t dispatched_ = -1;
};

}  // namespace capture
