// Every number the suite takes from its environment is read by one rule.
#include <gtest/gtest.h>

#include <cstdlib>

#include "base/env_number.h"
#include "base/fatal.h"

namespace {

// ParseDouble takes surrounding spaces and exponents but refuses trailing or inner junk, empty
// text, nan, inf and values beyond double range; ParseInteger also refuses fractions and exponent
// forms such as 1e3, and refuses 99999999999999999999, which is beyond the int64 range while still
// a finite double.
TEST(EnvNumber, TextsAreWholeNumbersOrRefused) {
    const struct {
        const char* text;
        std::optional<double> real;
        std::optional<int64_t> whole;
    } cases[] = {
        {"2", 2.0, 2},
        {" 12 ", 12.0, 12},
        {"-3", -3.0, -3},
        {"0.25", 0.25, std::nullopt},
        {"1e3", 1000.0, std::nullopt},
        {"2x", std::nullopt, std::nullopt},
        {"x2", std::nullopt, std::nullopt},
        {"1 2", std::nullopt, std::nullopt},
        {"", std::nullopt, std::nullopt},
        {"  ", std::nullopt, std::nullopt},
        {"nan", std::nullopt, std::nullopt},
        {"inf", std::nullopt, std::nullopt},
        {"1e999", std::nullopt, std::nullopt},
        {"99999999999999999999", 1e20, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(os::ParseDouble(c.text), c.real) << '"' << c.text << '"';
        EXPECT_EQ(os::ParseInteger(c.text), c.whole) << '"' << c.text << '"';
    }
}

// An unset or empty variable is not given and leaves problem empty; only unparsable text writes a
// problem line naming the variable and quoting its text.
TEST(EnvNumber, UnsetAndEmptyAreNotGivenAndJunkIsSaid) {
    const char* name = "ORVI_ENV_NUMBER_TEST";
    unsetenv(name);
    std::string problem;
    EXPECT_EQ(os::EnvDouble(name, &problem), std::nullopt);
    setenv(name, "", 1);
    EXPECT_EQ(os::EnvInteger(name, &problem), std::nullopt);
    EXPECT_EQ(problem, "") << "unset and empty are not problems";

    setenv(name, "7", 1);
    EXPECT_EQ(os::EnvInteger(name, &problem), 7);
    EXPECT_EQ(os::EnvDouble(name, &problem), 7.0);

    setenv(name, "7.5s", 1);
    EXPECT_EQ(os::EnvDouble(name, &problem), std::nullopt);
    EXPECT_EQ(problem, "ORVI_ENV_NUMBER_TEST is not a number: \"7.5s\"\n");
    // Emptied so that the next expectation sees only the integer call's text.
    problem.clear();
    setenv(name, "7.5", 1);
    EXPECT_EQ(os::EnvInteger(name, &problem), std::nullopt);
    EXPECT_EQ(problem, "ORVI_ENV_NUMBER_TEST is not a whole number: \"7.5\"\n");
    // The problem pointer is optional; without it the value is still returned.
    EXPECT_EQ(os::EnvDouble(name), 7.5) << "no problem text asked for";
    unsetenv(name);
}

TEST(EnvNumber, FatalPauseScaleIsOneUnlessANumberOfZeroOrMore) {
    const char* name = "ORVI_FATAL_PAUSE_SCALE";
    const char* before = std::getenv(name);
    // The value is copied because setenv may change what the returned pointer shows.
    const std::string saved = before ? before : "";
    const struct {
        const char* text;
        double scale;
    } cases[] = {{"0", 0.0}, {"0.5", 0.5}, {"-1", 1.0}, {"0s", 1.0}, {"", 1.0}};
    for (const auto& c : cases) {
        setenv(name, c.text, 1);
        EXPECT_EQ(os::FatalPauseScale(), c.scale) << c.text;
    }
    // Puts back the variable as it was before the test, or leaves it unset, so later tests see the
    // suite's own setting.
    if (before) setenv(name, saved.c_str(), 1);
    else unsetenv(name);
}

}  // namespace
