#pragma once
// Dates of the civil (proleptic Gregorian) calendar as whole days since 1970-01-01: the count
// with which names, logs and file ages are compared and turned into seconds.
#include <cstdint>

namespace common::astro {

struct CivilDate {
    int year = 1970;
    int month = 1;  // 1..12
    int day = 1;    // 1..31
};

// Days of a date since 1970-01-01 (negative before it). A day past its month's end counts on
// into the next month (31 April is 1 May) and a month 13 into the next year's January, as the
// calendar arithmetic of the C library does.
int64_t DaysFromCivil(int64_t year, int month, int day);

// The date of a count of days since 1970-01-01.
CivilDate CivilFromDays(int64_t days);

// True when the month is 1..12 and the day exists in it (29 February only in leap years).
bool IsCivilDate(int64_t year, int month, int day);

}  // namespace common::astro
