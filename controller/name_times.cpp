#include "controller/name_times.h"

#include <charconv>
#include <chrono>
#include <cstdio>
#include <optional>
#include <stdexcept>

#include "common/ff/ff_names.h"

namespace orvigui {
namespace {

// Characters first..last (1-based) as a whole number of digits only.
int Field(const std::string& text, size_t first, size_t last, const std::string& what) {
    if (text.size() < last) throw std::runtime_error(what + ": too short for a date and time: " + text);
    int value = 0;
    for (size_t i = first - 1; i < last; ++i) {
        char c = text[i];
        if (c < '0' || c > '9') throw std::runtime_error(what + ": no date and time at characters " +
                                                         std::to_string(first) + "-" + std::to_string(last) + ": " + text);
        value = value * 10 + (c - '0');
    }
    return value;
}

// Positions of year, month, day, hour, minute, second (first characters; years take four).
int64_t TimeAt(const std::string& text, size_t year, size_t month, size_t day, size_t hour, size_t minute,
               size_t second, const std::string& what) {
    return CivilSeconds(Field(text, year, year + 3, what), Field(text, month, month + 1, what),
                        Field(text, day, day + 1, what), Field(text, hour, hour + 1, what),
                        Field(text, minute, minute + 1, what), Field(text, second, second + 1, what));
}

}  // namespace

int64_t CivilDays(int year, int month, int day) {
    using namespace std::chrono;
    return sys_days(std::chrono::year(year) / std::chrono::month(static_cast<unsigned>(month)) /
                    std::chrono::day(static_cast<unsigned>(day)))
        .time_since_epoch()
        .count();
}

int64_t CivilSeconds(int year, int month, int day, int hour, int minute, int second) {
    return CivilDays(year, month, day) * 86400 + hour * 3600 + minute * 60 + second;
}

int64_t CalLineTime(const std::string& line, bool oldForm) {
    return oldForm ? TimeAt(line, 8, 12, 14, 17, 19, 21, "CAL line") : TimeAt(line, 12, 16, 18, 21, 23, 25, "CAL line");
}

int64_t FFNameTime(const std::string& name) {
    const std::optional<common::FFNameFields> f = common::ParseFFName(name);
    if (!f) throw std::runtime_error("FF file " + name + ": no FF name with a date and time");
    return CivilSeconds(f->year, f->month, f->day, f->hour, f->minute, f->second);
}

std::string FFDateString(const std::string& name) {
    const std::optional<common::FFNameFields> f = common::ParseFFName(name);
    if (!f) return "";
    char text[40];
    std::snprintf(text, sizeof text, "%02d/%02d/%04d %02d:%02d:%02d", f->day, f->month, f->year, f->hour, f->minute,
                  f->second);
    return text;
}

std::string CivilText(int64_t seconds) {
    using namespace std::chrono;
    int64_t days = seconds >= 0 ? seconds / 86400 : -((-seconds + 86399) / 86400);
    int64_t rest = seconds - days * 86400;
    year_month_day date{sys_days(std::chrono::days(days))};
    char text[40];
    std::snprintf(text, sizeof text, "%04d/%02u/%02u %02d:%02d:%02d", static_cast<int>(date.year()),
                  static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()), static_cast<int>(rest / 3600),
                  static_cast<int>(rest / 60 % 60), static_cast<int>(rest % 60));
    return text;
}

std::string ShortestDecimal(double value) {
    char text[64];
    auto result = std::to_chars(text, text + sizeof text, value);
    return std::string(text, result.ptr);
}

}  // namespace orvigui
