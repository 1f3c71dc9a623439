// The ctime-form stamp against the C library's own asctime, and the unpadded day of the files
// the operator's window writes.
#include <gtest/gtest.h>

#include <ctime>
#include <string>

#include "common/text/ctime_stamp.h"

namespace {

TEST(CtimeStamp, MatchesTheCLibrarysFormAcrossDaysMonthsAndYears) {
    // The step is 457220 seconds, five days plus a few hours. Hour, minute, second and weekday
    // therefore shift from one sample to the next, over about 8700 samples up to 4e9 seconds, into
    // 2096.
    for (std::time_t t = 0; t < 4'000'000'000; t += 86400 * 5 + 3601 * 7 + 13) {
        std::tm tm{};
        gmtime_r(&t, &tm);
        char expected[64];
        asctime_r(&tm, expected);
        std::string line = expected;
        line.pop_back();  // its line feed
        // tm counts years from 1900 and months from 0, while StampTime takes the calendar year and
        // month.
        ASSERT_EQ(common::text::CtimeStamp({tm.tm_wday, 1900 + tm.tm_year, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min,
                                      tm.tm_sec}),
                  line);
    }
}

// Unpadded drops the space before a single-digit day. Weekday 7 prints as Sun, -1 as Sat, month 13
// as Jan and month 0 as Dec, while the year stays as given.
TEST(CtimeStamp, WritesTheDayUnpaddedOnRequestAndTakesNamesModulo) {
    const struct {
        common::text::StampTime time;
        common::text::StampDay form;
        const char* text;
    } cases[] = {
        {{3, 1993, 6, 30, 21, 49, 8}, common::text::StampDay::Padded, "Wed Jun 30 21:49:08 1993"},
        {{4, 2026, 1, 1, 0, 0, 0}, common::text::StampDay::Padded, "Thu Jan  1 00:00:00 2026"},
        {{4, 2026, 1, 1, 0, 0, 0}, common::text::StampDay::Unpadded, "Thu Jan 1 00:00:00 2026"},
        {{6, 2026, 12, 5, 23, 59, 59}, common::text::StampDay::Unpadded, "Sat Dec 5 23:59:59 2026"},
        {{7, 2026, 13, 12, 1, 2, 3}, common::text::StampDay::Unpadded, "Sun Jan 12 01:02:03 2026"},
        {{-1, 2026, 0, 12, 1, 2, 3}, common::text::StampDay::Padded, "Sat Dec 12 01:02:03 2026"},
    };
    for (const auto& c : cases) EXPECT_EQ(common::text::CtimeStamp(c.time, c.form), c.text);
}

}  // namespace
