/*
 * Converts between civil dates and day counts with integer arithmetic on March-based years and
 * 400-year eras. DaysFromCivil(1970, 1, 1) gives 0: the year becomes 1969, era 4, yearOfEra 369,
 * dayOfYear 306, dayOfEra 135080. Then 4 * 146097 + 135080 is 719468, and subtracting 719468 gives
 * 0.
 */
#include "common/astro/calendar_date.h"

namespace common::astro {

// The year is counted from March, so that the leap day is the last day of its year; eras of
// 400 years repeat exactly.
int64_t DaysFromCivil(int64_t year, int month, int day) {
    year -= month <= 2;
    // Floor division for negative years: year -1 gives (-400) / 400 = era -1, not 0.
    const int64_t era = (year >= 0 ? year : year - 399) / 400;
    const int64_t yearOfEra = year - era * 400;
    // March maps to index 0 and day 0; January maps to index 10, and (153 * 10 + 2) / 5 = 306 days
    // after 1 March.
    const int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}

CivilDate CivilFromDays(int64_t days) {
    days += 719468;
    // 146097 is the number of days in one 400-year era, so negative counts are floored here as
    // well.
    const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const int64_t dayOfEra = days - era * 146097;
    const int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const int64_t monthFromMarch = (5 * dayOfYear + 2) / 153;
    CivilDate date;
    date.day = static_cast<int>(dayOfYear - (153 * monthFromMarch + 2) / 5 + 1);
    date.month = static_cast<int>(monthFromMarch < 10 ? monthFromMarch + 3 : monthFromMarch - 9);
    // January and February belong to the March-based year before, so one is added back to give the
    // civil year.
    date.year = static_cast<int>(yearOfEra + era * 400 + (date.month <= 2));
    return date;
}

bool IsCivilDate(int64_t year, int month, int day) {
    static const int kMonthDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12 || day < 1) return false;
    // Gregorian rule: 1900 is not a leap year, while 2000 and 2024 are.
    const bool leap = year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
    return day <= kMonthDays[month - 1] + (month == 2 && leap ? 1 : 0);
}

}  // namespace common::astro
