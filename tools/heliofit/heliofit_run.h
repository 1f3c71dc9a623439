#pragma once
// The heliofit program: reads "TrajectoryParameters.txt" and "LeapSeconds.txt" from the current
// folder, computes the orbit with its Monte Carlo sigmas and writes the orbit table
// "Orbit_<date>_<time>_<ms>.txt" there.
#include <optional>
#include <string>
#include <vector>

#include "tools/heliofit/orbit.h"

namespace heliofit {

// The trajectory file's time as read: the seconds split into whole seconds and milliseconds
// (rounded to the nearest, carried into the minutes and beyond when they reach 1000).
struct TrajectoryTime {
    int year = 0, month = 0, day = 0;
    int hour = 0, minute = 0, second = 0, millisecond = 0;
    double sigmaSeconds = 0.0;
};

struct TrajectoryInput {
    TrajectoryTime time;
    TrajectorySolution values;  // dates not yet filled
    TrajectorySigmas sigmas;
};

// Reads the trajectory file; on a line that is missing, does not scan or holds a number that is
// not finite, a date outside the years 1 to 9999 or a time that is no time of day (seconds up
// to 61), prints a message naming the file and the line and returns nothing.
std::optional<TrajectoryInput> ReadTrajectoryParameters(const std::string& path);

// TAI - UTC (s) at a UTC Julian date from the leap-second table: the value of the last line
// whose date is not after jd. Nothing (after its message) when the table is missing, has a line
// that does not scan or holds a number that is not finite (the last one beyond an int), or does
// not reach back to jd.
std::optional<double> LeapSeconds(double jd, const std::string& path);

// The orbit table's name and its four lines.
std::string OrbitFileName(const TrajectoryTime& time);
std::string OrbitTable(const TrajectoryTime& time, const OrbitRecord& orbit,
                       const OrbitRecord& sigmas);

// The whole program in the current folder; it takes no arguments (any given are ignored). Returns
// the exit code.
int RunHeliofit(const std::vector<std::string>& args);

}  // namespace heliofit
