#pragma once
// The schedulers of a station with several Sensoray 812 boards: one Duskwatch runs per board,
// and after its capture each waits until no more than its board number + 1 schedulers run, so
// the one with the highest board number goes on first and the others follow one by one.
#include <cstdint>
#include <functional>
#include <string>

namespace scheduler {

// The board number of the station's Sensoray812_config.txt: the whole number after the last
// "=" of its last line holding "Sensoray board". 0 when the file or the line is missing or the
// number does not read (logged). Logs the line and "N_Board : " + the number.
int32_t BoardNumberOf(const std::string& stationFolder);

// Steps and bound of the wait, in clock milliseconds.
inline constexpr double kInstanceStepMs = 300000.0;
inline constexpr double kInstanceBoundMs = 12.0 * 3600.0 * 1000.0;

// Counts the running schedulers (logs "N_Duskwatch : " + the count each time) and, while more
// than board + 1 run, sleeps a step and counts again. Gives up after the bound, so two
// schedulers of one board, or one that hung, never wait for each other for ever: false then.
bool WaitForOtherSchedulers(int32_t board, const std::function<int()>& count,
                            const std::function<void(double ms)>& sleep);

// The running schedulers of the station: processes named "Duskwatch" whose current folder is
// the station folder. Schedulers of other stations (or tests) on the machine do not count.
int CountSchedulers(const std::string& stationFolder);

// The one scheduler of a station and board: a lock on the file
// <station>Duskwatch_board<board>.lock, held until the process ends (the system lets it go
// when the process dies, so a killed scheduler leaves none behind). A second scheduler of the
// station and board cannot take it, and reads nothing of the first one's but who holds it.
class SchedulerLock {
public:
    SchedulerLock() = default;
    ~SchedulerLock();
    SchedulerLock(const SchedulerLock&) = delete;
    SchedulerLock& operator=(const SchedulerLock&) = delete;

    enum class Outcome {
        Taken,          // this process holds it now
        HeldByAnother,  // another scheduler of the station and board runs (its id in *holder)
        Unavailable,    // the lock file cannot be made or locked (the reason in *why)
    };
    // *holder is 0 when the other process's id cannot be told.
    Outcome Take(const std::string& stationFolder, int32_t board, int* holder, std::string* why);

private:
    int fd_ = -1;
};

}  // namespace scheduler
