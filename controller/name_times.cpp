/*
 * Reads times out of CAL-line and FF-file names through the station's name parsers, and writes
 * times and numbers back as text. CalLineTime and FFNameTime throw std::runtime_error on a name
 * they cannot read. FFDateString returns an empty string instead.
 */
#include "controller/name_times.h"

#include <charconv>
#include <cstdio>
#include <optional>
#include <stdexcept>

#include "common/astro/calendar_date.h"
#include "common/ff/ff_names.h"
#include "lib/station/name_times.h"

namespace orvigui {

int64_t CalLineTime(const std::string& line, bool oldForm) {
    std::string error;
    const std::optional<station::NameDateTime> t = station::CalNameDateTime(
        line, oldForm ? station::CalNameForm::ThreeDigitCamera : station::CalNameForm::SixDigitCamera, &error);
    if (!t) throw std::runtime_error(error);
    return t->Seconds();
}

int64_t FFNameTime(const std::string& name) {
    const std::optional<common::ff::FFNameFields> f = common::ff::ParseFFName(name);
    if (!f) throw std::runtime_error("FF file " + name + ": no FF name with a date and time");
    return station::FFNameDateTime(*f).Seconds();
}

std::string FFDateString(const std::string& name) {
    const std::optional<common::ff::FFNameFields> f = common::ff::ParseFFName(name);
    if (!f) return "";
    char text[40];
    std::snprintf(text, sizeof text, "%02d/%02d/%04d %02d:%02d:%02d", f->day, f->month, f->year, f->hour, f->minute,
                  f->second);
    return text;
}

std::string CivilText(int64_t seconds) {
    // Floor division, so a time before 1970 lands on the previous day. For example, -1 gives days
    // -1 and rest 86399, printed as 1969/12/31 23:59:59. For 90061: days 1, rest 3661, giving
    // 1970/01/02 01:01:01.
    int64_t days = seconds >= 0 ? seconds / 86400 : -((-seconds + 86399) / 86400);
    int64_t rest = seconds - days * 86400;
    const common::astro::CivilDate date = common::astro::CivilFromDays(days);
    char text[40];
    std::snprintf(text, sizeof text, "%04d/%02u/%02u %02d:%02d:%02d", date.year, static_cast<unsigned>(date.month),
                  static_cast<unsigned>(date.day), static_cast<int>(rest / 3600),
                  static_cast<int>(rest / 60 % 60), static_cast<int>(rest % 60));
    return text;
}

std::string ShortestDecimal(double value) {
    char text[64];
    // to_chars with no format or precision gives the shortest round-trip text. 64 characters hold
    // any double.
    auto result = std::to_chars(text, text + sizeof text, value);
    return std::string(text, result.ptr);
}

}  // namespace orvigui
