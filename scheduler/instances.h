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

// The running schedulers: processes named "Duskwatch".
int CountSchedulers();

}  // namespace scheduler
