/*
 * Checks that a child process started while the suite clock carries an offset or speed reads the
 * same UT as its parent at that moment, whether the parent got the setting through its environment
 * or only by ConfigureClock. Each case sets or clears the two ORVI_CLOCK_ variables, configures
 * the clock, lets it run, starts clock_probe and brackets its printed reading between two parent
 * readings. A second test checks that an unadjusted clock adds no ORVI_CLOCK_ entry to a child's
 * environment.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>

#include "base/clock.h"
#include "base/events.h"
#include "base/process.h"
#include "tests/support/temp_folder.h"

namespace fs = std::filesystem;

namespace {

struct ChildClockCase {
    const char* name;
    double offsetSeconds;
    double speed;
    bool alsoInEnvironment;  // the parent itself was configured through its environment
};

// Lets gtest print a case by its name in failure messages.
void PrintTo(const ChildClockCase& c, std::ostream* out) { *out << c.name; }

// The child's clock printed by clock_probe, started after the parent's clock ran a minute.
int64_t ChildClockReading(const fs::path& out, int64_t& before, int64_t& after) {
    os::ProcessOptions options;
    options.stdoutPath = out.string();
    before = os::UnixMillisecondsUTC();
    // clock_probe's only output is its reading; an unreadable or empty file leaves value at 0,
    // which then fails the lower bound.
    EXPECT_EQ(os::RunAndWait(std::string(ORVI_BIN_DIR) + "/clock_probe", {}, options), 0);
    after = os::UnixMillisecondsUTC();
    std::ifstream in(out);
    long long value = 0;
    in >> value;
    return value;
}

}  // namespace

class ChildClock : public testing::TestWithParam<ChildClockCase> {};

TEST_P(ChildClock, AgreesWithTheParentsClockWhenStarted) {
    const ChildClockCase& c = GetParam();
    // Clearing the variables in the other cases makes the child's agreement depend on what the
    // parent passes along when it starts it.
    if (c.alsoInEnvironment) {
        setenv("ORVI_CLOCK_OFFSET_S", std::to_string(c.offsetSeconds).c_str(), 1);
        setenv("ORVI_CLOCK_SPEED", std::to_string(c.speed).c_str(), 1);
    } else {
        unsetenv("ORVI_CLOCK_OFFSET_S");
        unsetenv("ORVI_CLOCK_SPEED");
    }
    os::ConfigureClock(c.offsetSeconds, c.speed);
    // SleepMs counts clock milliseconds, so this is about one real second at any speed: 1000 ms at
    // speed 1, 60000 ms at speed 60.
    os::SleepMs(60000.0 * c.speed / 60.0);  // the parent's clock runs ahead of a fresh start
    const test_support::TempFolder temp;
    int64_t before = 0, after = 0;
    int64_t child = ChildClockReading(temp / "clock.txt", before, after);
    // The child read its clock between our two readings (rounding to the millisecond aside).
    EXPECT_GE(child, before - 5) << "child behind by " << (before - child) << " ms";
    EXPECT_LE(child, after + 5) << "child ahead by " << (child - after) << " ms";
    // Restores the plain clock so that later tests start from real time.
    os::ConfigureClock(0.0, 1.0);
}

// The third argument names each instance after its case, for example
// ChildClock/AgreesWithTheParentsClockWhenStarted/offset_only.
INSTANTIATE_TEST_SUITE_P(
    OffsetAndSpeed, ChildClock,
    testing::Values(ChildClockCase{"offset_only", -86400.0 * 100, 1.0, false},
                    ChildClockCase{"sped_up_set_inside", 3600.0, 60.0, false},
                    ChildClockCase{"sped_up_from_environment", -7200.5, 60.0, true}),
    [](const testing::TestParamInfo<ChildClockCase>& info) { return std::string(info.param.name); });

TEST(ChildClockEnvironment, AnUnadjustedClockAddsNothingToTheEnvironment) {
    unsetenv("ORVI_CLOCK_OFFSET_S");
    unsetenv("ORVI_CLOCK_SPEED");
    os::ConfigureClock(0.0, 1.0);
    const test_support::TempFolder temp;
    os::ProcessOptions options;
    options.stdoutPath = temp / "env.txt";
    ASSERT_EQ(os::RunAndWait("/usr/bin/env", {}, options), 0);
    std::ifstream in(options.stdoutPath);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // PATH is expected, so the file holds the inherited environment and not an empty one.
    EXPECT_NE(text.find("PATH="), std::string::npos);  // the rest of our environment goes along
    EXPECT_EQ(text.find("ORVI_CLOCK_"), std::string::npos);
}
