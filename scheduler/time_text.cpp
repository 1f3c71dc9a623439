/*
 * Formats times and real numbers as the texts that labels and log lines use.
 */
#include "scheduler/time_text.h"

#include <cmath>
#include <cstdio>

#include "lib/station/log.h"
#include "scheduler/date_time.h"

namespace scheduler {

std::string LocalDateTimeText(long double unixSeconds) {
    if (unixSeconds == 0.0L) return "none";
    return station::DateTimeText(LocalFromUnix(unixSeconds));
}

std::string TimeOfDayText(long double seconds) {
    auto whole = static_cast<long long>(std::floor(seconds));
    // Wraps negative seconds into 0..86399 as well: -1 becomes 86399 and prints "23:59:59".
    whole = ((whole % 86400) + 86400) % 86400;
    char text[16];
    std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld", whole / 3600, whole / 60 % 60, whole % 60);
    return text;
}

}  // namespace scheduler

namespace scheduler {

std::string RealText(long double value) {
    char text[64];
    // %.15Lg keeps at most 15 significant digits and drops trailing zeros.
    std::snprintf(text, sizeof text, "%.15Lg", value);
    return text;
}

}  // namespace scheduler
