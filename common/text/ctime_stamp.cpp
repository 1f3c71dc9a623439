/*
 * Builds ctime-style stamps from fields the caller supplies. Nothing here works out the weekday
 * from the date, so StampTime.weekday must already match it.
 */
#include "common/text/ctime_stamp.h"

#include <cstdio>

namespace common::text {

const char* WeekdayAbbreviation(int64_t daysFromSunday) {
    static const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    // The double modulo maps negative counts into 0..6: -1 gives (-1 % 7 + 7) % 7 = 6, "Sat".
    return kDays[(daysFromSunday % 7 + 7) % 7];
}

const char* MonthAbbreviation(int month) {
    static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    return kMonths[((month - 1) % 12 + 12) % 12];
}

std::string CtimeStamp(const StampTime& t, StampDay dayForm) {
    char day[16];
    std::snprintf(day, sizeof day, dayForm == StampDay::Padded ? "%2d" : "%d", t.day);
    // snprintf truncates rather than overrunning the fixed buffers.
    char text[96];
    std::snprintf(text, sizeof text, "%s %s %s %02d:%02d:%02d %d", WeekdayAbbreviation(t.weekday),
                  MonthAbbreviation(t.month), day, t.hour, t.minute, t.second, t.year);
    return text;
}

}  // namespace common::text
