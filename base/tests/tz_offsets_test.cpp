/*
 * Checks the UTC offset and local-time conversions of base/local_time.h across several zones,
 * including instants on either side of daylight-saving changes. Each case sets the process-wide
 * TZ, then requires UtcOffsetSecondsAt and LocalTimeFromUnixMilliseconds to agree on the offset,
 * and UnixSecondsFromLocal to turn the local fields back into the same instant.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <ostream>
#include <string>

#include "base/local_time.h"

namespace {

struct OffsetCase {
    const char* zone;
    int64_t unixSeconds;
    int64_t offsetSeconds;
};

// gtest finds this overload by argument lookup and uses it to name a failing case by its zone and
// instant.
void PrintTo(const OffsetCase& c, std::ostream* out) { *out << c.zone << " at " << c.unixSeconds; }

// tzset makes the C library reread TZ; the zone stays set for later tests.
void UseZone(const char* zone) {
    setenv("TZ", zone, 1);
    tzset();
}

constexpr int64_t k2024_03_31_0100 = 1711846800;  // Amsterdam's clocks go forward then
constexpr int64_t k2024_04_06_1600 = 1712419200;  // Sydney's clocks go back then
constexpr int64_t k2024_03_30_2300 = 1711839600;  // the POSIX rule's change below

}  // namespace

class TzOffset : public testing::TestWithParam<OffsetCase> {};

// At Sydney's change, local 02:00:00 occurs twice, and the round trip must give back the
// standard-time instant.
TEST_P(TzOffset, IsTheZonesOffsetAtThatInstantAndRoundTrips) {
    const OffsetCase& c = GetParam();
    UseZone(c.zone);
    EXPECT_EQ(os::UtcOffsetSecondsAt(c.unixSeconds), c.offsetSeconds);
    os::LocalTime local = os::LocalTimeFromUnixMilliseconds(c.unixSeconds * 1000);
    EXPECT_EQ(local.utcOffsetSeconds, c.offsetSeconds);
    EXPECT_EQ(os::UnixSecondsFromLocal(local.year, local.month, local.day, local.hour,
                                       local.minute, local.second),
              c.unixSeconds);
}

// The POSIX rule is UTC+3 standard and one hour more in summer from the last Sunday of March at
// 02:00; 23:00 UT on 30 March is 02:00 local, so the offset goes from 10800 to 14400.
INSTANTIATE_TEST_SUITE_P(
    Zones, TzOffset,
    testing::Values(OffsetCase{"Europe/Amsterdam", k2024_03_31_0100 - 86400, 3600},
                    OffsetCase{"Europe/Amsterdam", k2024_03_31_0100 - 1, 3600},
                    OffsetCase{"Europe/Amsterdam", k2024_03_31_0100, 7200},
                    OffsetCase{"Europe/Amsterdam", k2024_03_31_0100 + 86400, 7200},
                    // (an hour before the change: the last hour of summer time occurs twice)
                    OffsetCase{"Australia/Sydney", k2024_04_06_1600 - 3601, 39600},
                    OffsetCase{"Australia/Sydney", k2024_04_06_1600, 36000},
                    OffsetCase{"Asia/Kolkata", k2024_03_31_0100, 19800},
                    OffsetCase{"UTC", k2024_03_31_0100, 0},
                    OffsetCase{"XST-3XDT,M3.5.0/2,M10.5.0/3", k2024_03_30_2300 - 1, 10800},
                    OffsetCase{"XST-3XDT,M3.5.0/2,M10.5.0/3", k2024_03_30_2300, 14400}));

TEST(TzLocalTime, LocalToUtTakesTheOffsetInForceThen) {
    UseZone("Europe/Amsterdam");
    int64_t winter = os::UnixSecondsFromLocal(2024, 3, 30, 12, 0, 0);
    int64_t summer = os::UnixSecondsFromLocal(2024, 3, 31, 12, 0, 0);
    EXPECT_EQ(winter, 1711796400);  // 11:00 UT
    // Noon CET is 11:00 UT and noon CEST the next day is 10:00 UT, so the two lie 23 hours apart.
    EXPECT_EQ(summer - winter, 86400 - 3600);
    // Fields out of range carry over: the 32nd of March is the 1st of April.
    EXPECT_EQ(os::UnixSecondsFromLocal(2024, 3, 32, 12, 0, 0),
              os::UnixSecondsFromLocal(2024, 4, 1, 12, 0, 0));
}
