/*
 * Parses numbers from text or environment settings by one rule: blanks around the text are
 * trimmed, and the rest must be consumed whole. Double and integer parsing share the trimming and
 * the environment lookup, which treats unset or empty as not given.
 */
#include "base/env_number.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace os {
namespace {

bool Blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The text less the blanks around it.
std::string Trimmed(const std::string& text) {
    size_t first = 0, last = text.size();
    while (first < last && Blank(text[first])) ++first;
    while (last > first && Blank(text[last - 1])) --last;
    return text.substr(first, last - first);
}

template <typename Number>
std::optional<Number> FromEnvironment(const char* name, std::string* problem, const char* kind,
                                      std::optional<Number> (*parse)(const std::string&)) {
    const char* text = std::getenv(name);
    if (text == nullptr || *text == '\0') return std::nullopt;
    std::optional<Number> value = parse(text);
    // Appends rather than replaces, so refusals of several settings collect in one text.
    if (!value && problem != nullptr) *problem += std::string(name) + " is not " + kind + ": \"" + text + "\"\n";
    return value;
}

}  // namespace

std::optional<double> ParseDouble(const std::string& text) {
    const std::string t = Trimmed(text);
    if (t.empty()) return std::nullopt;
    char* end = nullptr;
    errno = 0;
    const double value = std::strtod(t.c_str(), &end);
    // Refuses trailing text ("2x" stops at x), out-of-range values, and the infinity or NaN that
    // strtod accepts.
    if (end != t.c_str() + t.size() || errno == ERANGE || !std::isfinite(value)) return std::nullopt;
    return value;
}

std::optional<int64_t> ParseInteger(const std::string& text) {
    const std::string t = Trimmed(text);
    if (t.empty()) return std::nullopt;
    char* end = nullptr;
    errno = 0;
    const long long value = std::strtoll(t.c_str(), &end, 10);
    // Base 10 only, so the whole text must be decimal digits after an optional sign; "1 2" leaves
    // " 2" unread and is refused.
    if (end != t.c_str() + t.size() || errno == ERANGE) return std::nullopt;
    return static_cast<int64_t>(value);
}

std::optional<double> EnvDouble(const char* name, std::string* problem) {
    return FromEnvironment<double>(name, problem, "a number", ParseDouble);
}

std::optional<int64_t> EnvInteger(const char* name, std::string* problem) {
    return FromEnvironment<int64_t>(name, problem, "a whole number", ParseInteger);
}

}  // namespace os
