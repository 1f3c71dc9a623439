/*
 * Checks that a fresh file's local creation time matches the local time now, and that a missing
 * file gives zero.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <ctime>

#include "scheduler/date_time.h"
#include "scheduler/file_times.h"
#include "scheduler/tests/temp_folder.h"

TEST(FileCreationTimeLocal, IsNowForAFreshFileAndZeroForAMissingOne) {
    setenv("TZ", "Asia/Kolkata", 1);
    tzset();
    scheduler_test::TempFolder dir("ctime");
    scheduler_test::WriteBytes(dir / "f.txt", "x");
    long double made = scheduler::FileCreationTimeLocal(dir / "f.txt");
    long double now = scheduler::LocalDateTimeFromUnix(scheduler::NowUnixSeconds());
    // Both values are in days, so multiplying the difference by 86400 gives seconds; two minutes
    // of slack covers the write and the clock read.
    EXPECT_LT(std::fabs(static_cast<double>(made - now)) * 86400.0, 120.0);
    EXPECT_EQ(scheduler::FileCreationTimeLocal(dir / "missing.txt"), 0.0L);
}
