/*
 * Table-driven check of ScaleBytes and SizeText. The value is divided by 1024 only while it is
 * strictly above 1024, so 1024 stays in bytes with an empty unit and 1025 becomes 1.00 KB. The
 * text always has two decimals and a space before the unit, even when the unit is empty ("0.00 ").
 */
#include <gtest/gtest.h>

#include "lib/station/size_units.h"

namespace {

struct UnitCase {
    int64_t bytes;
    double value;
    const char* unit;
    const char* text;
};

class UnitRuleTable : public ::testing::TestWithParam<UnitCase> {};

TEST_P(UnitRuleTable, ScalesWhileAbove1024) {
    const station::ScaledSize size = station::ScaleBytes(GetParam().bytes);
    EXPECT_DOUBLE_EQ(size.value, GetParam().value);
    EXPECT_EQ(size.unit, GetParam().unit);
    EXPECT_EQ(station::SizeText(GetParam().bytes), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Units, UnitRuleTable,
    ::testing::Values(UnitCase{0, 0.0, "", "0.00 "}, UnitCase{1024, 1024.0, "", "1024.00 "},
                      UnitCase{1025, 1025.0 / 1024, "KB", "1.00 KB"},
                      UnitCase{1048577, 1048577.0 / 1024 / 1024, "MB", "1.00 MB"},
                      UnitCase{5LL * (1LL << 30) + 1, (5.0 * (1LL << 30) + 1) / 1024 / 1024 / 1024, "GB", "5.00 GB"}));

}  // namespace
