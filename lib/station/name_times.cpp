/*
 * Turns the date and time of FF and CAL names into a NameDateTime, which counts seconds on the
 * civil calendar and checks ranges. CAL names are read at fixed 1-based character positions. Each
 * field must be digits only, and the first failing field ends the read with its reason.
 */
#include "lib/station/name_times.h"

#include "common/astro/calendar_date.h"

namespace station {
namespace {

// Characters first..last (1-based) as a whole number of digits only.
bool Field(const std::string& text, size_t first, size_t last, int& value, std::string* error) {
    // last is 1-based, so a text of exactly `last` characters is long enough.
    if (text.size() < last) {
        if (error) *error = "CAL line: too short for a date and time: " + text;
        return false;
    }
    value = 0;
    for (size_t i = first - 1; i < last; ++i) {
        const char c = text[i];
        if (c < '0' || c > '9') {
            if (error) {
                *error = "CAL line: no date and time at characters " + std::to_string(first) + "-" +
                         std::to_string(last) + ": " + text;
            }
            return false;
        }
        // Digits build the value left to right, e.g. "07" gives 0 then 7.
        value = value * 10 + (c - '0');
    }
    return true;
}

}  // namespace

int64_t NameDateTime::Seconds() const {
    // Days since the epoch times 86400 plus the time of day, e.g. 1970-01-02 00:00:01 gives 86401.
    return common::astro::DaysFromCivil(year, month, day) * 86400 + hour * 3600 + minute * 60 + second;
}

bool NameDateTime::IsValid() const {
    return common::astro::IsCivilDate(year, month, day) && hour >= 0 && hour <= 23 && minute >= 0 && minute <= 59 &&
           second >= 0 && second <= 59;
}

NameDateTime FFNameDateTime(const common::ff::FFNameFields& fields) {
    return {fields.year, fields.month, fields.day, fields.hour, fields.minute, fields.second};
}

std::optional<NameDateTime> CalNameDateTime(const std::string& name, CalNameForm form, std::string* error) {
    // Six-digit form "CAL_cccccc_": year 12-15, month 16-17, day 18-19, then one separator, hour
    // 21-22, minute 23-24, second 25-26. Three-digit form "CALccc_" has the same layout from 8.
    const size_t year = form == CalNameForm::SixDigitCamera ? 12 : 8;  // the rest follows it
    NameDateTime t;
    // The || chain stops at the first failing field, so *error names only that one.
    if (!Field(name, year, year + 3, t.year, error) || !Field(name, year + 4, year + 5, t.month, error) ||
        !Field(name, year + 6, year + 7, t.day, error) || !Field(name, year + 9, year + 10, t.hour, error) ||
        !Field(name, year + 11, year + 12, t.minute, error) || !Field(name, year + 13, year + 14, t.second, error)) {
        return std::nullopt;
    }
    return t;
}

}  // namespace station
