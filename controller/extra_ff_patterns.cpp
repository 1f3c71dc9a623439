#include "controller/extra_ff_patterns.h"

#include <cstdio>

#include "controller/name_times.h"
#include "lib/station/ini_keys.h"
#include "base/local_time.h"

namespace orvigui {
namespace {

bool Number(const std::string& text, size_t at, size_t count, int& value) {
    int64_t parsed = 0;
    if (text.size() < at + count || !station::ParseWholeNumber(text.substr(at, count), parsed)) return false;
    value = static_cast<int>(parsed);
    return true;
}

}  // namespace

std::vector<std::string> ExtraFFPatterns(const std::string& session) {
    int year = 0, month = 0, day = 0, hour = 0;
    if (!Number(session, 0, 4, year) || !Number(session, 5, 2, month) || !Number(session, 8, 2, day)) return {};
    if (!Number(session, 11, 2, hour)) hour = 12;
    if (hour < 12) --day;  // a morning start belongs to the night begun the evening before
    std::vector<std::string> patterns;
    // Local 23:00 of the night's first date, then 00:00 and 01:00 of the next (day fields out of
    // range carry over in the conversion).
    const int hours[][2] = {{0, 23}, {1, 0}, {1, 1}};
    for (const auto& [nextDay, localHour] : hours) {
        const int64_t ut = os::UnixSecondsFromLocal(year, month, day + nextDay, localHour, 0, 0);
        const int64_t secondsOfDay = ((ut % 86400) + 86400) % 86400;
        char text[16];
        std::snprintf(text, sizeof text, "%02d%02d%02d", static_cast<int>(secondsOfDay / 3600),
                      static_cast<int>(secondsOfDay / 60 % 60), static_cast<int>(secondsOfDay % 60));
        patterns.push_back("_" + std::string(text, 5) + "?_");
    }
    return patterns;
}

}  // namespace orvigui
