// The sun routines' own arithmetic; their agreement with an ephemeris is the astropy test's.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "scheduler/date_time.h"
#include "scheduler/sun_times.h"

// These Julian days fall at midnight, hence the .5: 2000-01-01 is 2451544.5 and the Unix epoch is
// 2440587.5. 2024 is a leap year, so 28 February to 1 March is two days.
TEST(SunTimes, JulianDayAtMidnightOfTheDate) {
    EXPECT_EQ(scheduler::JulianDayOfDate(2000, 1, 1), 2451544.5L);
    EXPECT_EQ(scheduler::JulianDayOfDate(1970, 1, 1), 2440587.5L);
    EXPECT_EQ(scheduler::JulianDayOfDate(2024, 3, 1) - scheduler::JulianDayOfDate(2024, 2, 28), 2.0L);
}

TEST(SunTimes, TheHourAngleFailsWhereTheSunNeverReachesTheZenith) {
    // 70 N at the June solstice: the centre never sinks to 90.833 degrees from the zenith.
    EXPECT_FALSE(scheduler::SunHourAngle(scheduler::kSunset, 90.833L, 23.44L, 70.0L));
    EXPECT_FALSE(scheduler::SunHourAngle(scheduler::kSunrise, 90.833L, -23.44L, 70.0L));
    // On the equator, with declination 0 and a zenith distance of 90 degrees, the hour angle is
    // +90 for sunrise and -90 for sunset in this sign convention.
    auto rise = scheduler::SunHourAngle(scheduler::kSunrise, 90.0L, 0.0L, 0.0L);
    auto set = scheduler::SunHourAngle(scheduler::kSunset, 90.0L, 0.0L, 0.0L);
    ASSERT_TRUE(rise && set);
    EXPECT_NEAR(static_cast<double>(*rise), 90.0, 1e-12);
    EXPECT_NEAR(static_cast<double>(*set), -90.0, 1e-12);
}

TEST(SunTimes, ADeeperSunAngleMakesTheNightShorter) {
    // TZ is set to UTC so that UnixFromLocal's noon is noon UT; the setting stays in place for
    // later tests in the process.
    setenv("TZ", "UTC", 1);
    tzset();
    long double noon = scheduler::UnixFromLocal(2024, 6, 21, 12);
    scheduler::SunTimes horizon =
        scheduler::ComputeSunTimes({45.0L, 75.5L, 90.833L}, noon);
    scheduler::SunTimes nautical = scheduler::ComputeSunTimes({45.0L, 75.5L, 102.0L}, noon);
    ASSERT_NE(horizon.sunset, 0.0L);
    ASSERT_NE(nautical.sunset, 0.0L);
    // The deeper angle moves sunset later and sunrise earlier, each by more than half an hour.
    EXPECT_GT(nautical.sunset, horizon.sunset + 1800);
    EXPECT_LT(nautical.sunrise, horizon.sunrise - 1800);
}

TEST(SunTimes, PolarSummerAtADeepAngleHasNoEvents) {
    setenv("TZ", "UTC", 1);
    tzset();
    scheduler::SunTimes t =
        scheduler::ComputeSunTimes({70.0L, -20.0L, 102.0L}, scheduler::UnixFromLocal(2024, 6, 21, 12));
    // Zero marks an event that does not occur.
    EXPECT_EQ(t.sunset, 0.0L);
    EXPECT_EQ(t.sunrise, 0.0L);
}

TEST(SunTimes, LocalDateTimeNumbersCarryTheZonesOffset) {
    setenv("TZ", "Europe/Amsterdam", 1);
    tzset();
    // 2024-03-31 01:00:00 UT is 03:00 summer time; one second earlier is 01:59:59 winter time.
    long double change = 1711846800.0L;
    long double day = 45382.0L;  // 2024-03-31 as days since 1899-12-30
    // LocalDateTimeFromUnix counts days since 1899-12-30 in local time, so 3/24 past the day
    // number is 03:00.
    EXPECT_NEAR(static_cast<double>(scheduler::LocalDateTimeFromUnix(change) - day), 3.0 / 24, 1e-9);
    EXPECT_NEAR(static_cast<double>(scheduler::LocalDateTimeFromUnix(change - 1) - day),
                (2.0 / 24) - 1.0 / 86400, 1e-9);
    // The bias is the minutes added to local time to get UT: -120 in summer time, -60 one second
    // before the change.
    EXPECT_NEAR(static_cast<double>(scheduler::LocalTimeBiasAt(change)), -120.0, 1e-12);
    EXPECT_NEAR(static_cast<double>(scheduler::LocalTimeBiasAt(change - 1)), -60.0, 1e-12);
    EXPECT_NEAR(static_cast<double>(scheduler::LocalSecondsOfDay(change)), 3 * 3600.0, 1e-6);
}
