#pragma once
// The texts of times that Duskwatch's labels and log lines show.
#include <string>

namespace scheduler {

// "yyyy/mm/dd hh:mm:ss" in local time of the UT instant; "none" for 0 (an event that does not
// occur).
std::string LocalDateTimeText(long double unixSeconds);

// "hh:mm:ss" of a time of day in seconds (taken modulo a day).
std::string TimeOfDayText(long double seconds);

// A real number as the log and the capture command show it: "." as the point, no trailing
// zeros ("-12", "-6.5").
std::string RealText(long double value);

}  // namespace scheduler
