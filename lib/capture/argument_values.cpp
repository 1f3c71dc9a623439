/*
 * Parses argument words strictly as numbers. WholeInteger and WholeReal run strtol and strtod and
 * accept only blanks after the number. TakeInteger and TakeDuration wrap them and write a refusal
 * naming the word as typed. TakeDuration also bounds the value to -90..24, and a value is written
 * only when it is accepted.
 */
#include "lib/capture/argument_values.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>

#include "common/text/format.h"

namespace capture {
namespace {

// True when nothing but blanks follows the number.
bool OnlyBlanksFrom(const char* end) {
    while (*end == ' ' || *end == '\t') ++end;
    // strtol and strtod skip leading whitespace themselves, so only the tail needs checking: "12 "
    // passes, while "12x" stops at 'x' and fails.
    return *end == '\0';
}

bool NotANumber(const std::string& what, const std::string& word, std::string* refusal) {
    *refusal = " ERROR ===> " + what + " \"" + word + "\" is not a number\n";
    return false;
}

}  // namespace

bool WholeInteger(const std::string& word, int* value) {
    const char* begin = word.c_str();
    char* end = nullptr;
    // strtol sets ERANGE on overflow but does not clear errno, so errno is zeroed before the call.
    errno = 0;
    const long v = std::strtol(begin, &end, 10);
    // end == begin catches "" and words with no digits. long may be wider than int, so
    // "3000000000" can fit a long and still exceed INT_MAX (2147483647).
    if (end == begin || !OnlyBlanksFrom(end) || errno == ERANGE || v < INT_MIN || v > INT_MAX) return false;
    *value = static_cast<int>(v);
    return true;
}

bool WholeReal(const std::string& word, double* value) {
    const char* begin = word.c_str();
    char* end = nullptr;
    // An overflowing value comes back as infinity, which the isfinite test below refuses.
    const double v = std::strtod(begin, &end);
    // strtod also takes "nan" and "inf": neither is a value of a setting.
    if (end == begin || !OnlyBlanksFrom(end) || !std::isfinite(v)) return false;
    *value = v;
    return true;
}

bool TakeInteger(const std::string& word, const std::string& what, int* value, std::string* refusal) {
    if (!WholeInteger(word, value)) return NotANumber(what, word, refusal);
    return true;
}

bool TakeDuration(const std::string& word, double* value, std::string* refusal) {
    double v = 0.0;
    if (!WholeReal(word, &v)) return NotANumber("the duration", word, refusal);
    // -90 is accepted and -90.5 is refused; the message repeats the word as typed, not the parsed
    // value.
    if (v < kDeepestSunElevationDeg) {
        *refusal = common::text::Format(
            " ERROR ===> A sun elevation of %s degrees does not exist: give the duration in +hours or a sun"
            " elevation of %g to 0 degrees\n",
            word.c_str(), kDeepestSunElevationDeg);
        return false;
    }
    // 24 is accepted and 24.01 is refused; %g prints the limit as "24".
    if (v > kLongestDurationHours) {
        *refusal = common::text::Format(
            " ERROR ===> The duration of %s hours is longer than a capture runs: give at most %g hours"
            " (0: from ENTER, for %g hours)\n",
            word.c_str(), kLongestDurationHours, kLongestDurationHours);
        return false;
    }
    *value = v;
    return true;
}

}  // namespace capture
