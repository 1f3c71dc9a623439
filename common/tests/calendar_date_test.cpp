// The civil-date day count across month, year, century and leap-day boundaries, its inverse,
// and the days that run past their month's end.
#include <gtest/gtest.h>

#include <chrono>

#include "common/astro/calendar_date.h"

namespace {

// One date and its expected day count, used in both directions.
struct DayCase {
    int year, month, day;
    int64_t days;  // since 1970-01-01
};

// Includes the epoch and the day before it, 2000 (a leap year at 400 years), 2100 (no leap day at
// 100 years) and a leap day in 1600. For example, 1970-03-01 is 31 + 28 = 59 days on. 2100-02-28
// and 2100-03-01 are consecutive counts, which proves 2100 has no 29 February.
TEST(CalendarDate, CountsDaysAcrossMonthYearAndLeapBoundaries) {
    const DayCase cases[] = {
        {1970, 1, 1, 0},          {1969, 12, 31, -1},       {1970, 3, 1, 59},
        {1999, 12, 31, 10956},    {2000, 1, 1, 10957},      {2000, 2, 29, 11016},
        {2000, 3, 1, 11017},      {2100, 2, 28, 47540},     {2100, 3, 1, 47541},
        {1900, 3, 1, -25508},     {2024, 2, 29, 19782},     {2023, 3, 1, 19417},
        {2026, 12, 31, 20818},    {2027, 1, 1, 20819},      {1600, 2, 29, -135081},
    };
    for (const DayCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.year << "-" << c.month << "-" << c.day);
        EXPECT_EQ(common::astro::DaysFromCivil(c.year, c.month, c.day), c.days);
        const common::astro::CivilDate date = common::astro::CivilFromDays(c.days);
        EXPECT_EQ(date.year, c.year);
        EXPECT_EQ(date.month, c.month);
        EXPECT_EQ(date.day, c.day);
        EXPECT_TRUE(common::astro::IsCivilDate(c.year, c.month, c.day));
    }
}

TEST(CalendarDate, AgreesWithTheStandardCalendarDayByDay) {
    using namespace std::chrono;
    // Every 13th day over ±800000 days, about ±2190 years around 1970, checked against
    // std::chrono's civil calendar and back again. ASSERT stops at the first mismatch instead of
    // flooding the output.
    for (int64_t n = -800000; n <= 800000; n += 13) {
        const year_month_day expected{sys_days{days{n}}};
        const common::astro::CivilDate date = common::astro::CivilFromDays(n);
        ASSERT_EQ(date.year, static_cast<int>(expected.year())) << n;
        ASSERT_EQ(date.month, static_cast<int>(static_cast<unsigned>(expected.month()))) << n;
        ASSERT_EQ(date.day, static_cast<int>(static_cast<unsigned>(expected.day()))) << n;
        ASSERT_EQ(common::astro::DaysFromCivil(date.year, date.month, date.day), n);
    }
}

// An out-of-range day or month is counted onward from the month's start: day 31 of April is 1 May,
// month 13 is January of the next year, and month 0 is December of the previous year. IsCivilDate
// still rejects every one of them.
TEST(CalendarDate, DaysPastTheMonthsEndCountOnAndAreNoDate) {
    const struct {
        int year, month, day;
        int year2, month2, day2;  // the date it counts as
    } cases[] = {
        {2026, 4, 31, 2026, 5, 1},  {2025, 2, 29, 2025, 3, 1},  {2100, 2, 29, 2100, 3, 1},
        {2026, 12, 32, 2027, 1, 1}, {2026, 13, 1, 2027, 1, 1},  {2026, 0, 1, 2025, 12, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.year << "-" << c.month << "-" << c.day);
        EXPECT_EQ(common::astro::DaysFromCivil(c.year, c.month, c.day), common::astro::DaysFromCivil(c.year2, c.month2, c.day2));
        EXPECT_FALSE(common::astro::IsCivilDate(c.year, c.month, c.day));
    }
    // Day 0 is rejected too; its day count is not checked.
    EXPECT_FALSE(common::astro::IsCivilDate(2026, 1, 0));
}

}  // namespace
