/*
 * Seeding with 1 must give the fixed values 41, 18467, 6334 and 26500, and seeding again restarts
 * the same sequence.
 */
#include <gtest/gtest.h>

#include "common/numeric/suite_random.h"

TEST(SuiteRandom, RepeatsTheOriginalSequence) {
    common::numeric::SuiteSrand(1);
    EXPECT_EQ(common::numeric::SuiteRand(), 41);
    EXPECT_EQ(common::numeric::SuiteRand(), 18467);
    EXPECT_EQ(common::numeric::SuiteRand(), 6334);
    EXPECT_EQ(common::numeric::SuiteRand(), 26500);
    common::numeric::SuiteSrand(1);
    EXPECT_EQ(common::numeric::SuiteRand(), 41);
}
