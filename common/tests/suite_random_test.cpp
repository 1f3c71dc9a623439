#include <gtest/gtest.h>

#include "common/numeric/suite_random.h"

TEST(SuiteRandom, RepeatsTheOriginalSequence) {
    common::SuiteSrand(1);
    EXPECT_EQ(common::SuiteRand(), 41);
    EXPECT_EQ(common::SuiteRand(), 18467);
    EXPECT_EQ(common::SuiteRand(), 6334);
    EXPECT_EQ(common::SuiteRand(), 26500);
    common::SuiteSrand(1);
    EXPECT_EQ(common::SuiteRand(), 41);
}
