/*
 * Keeps an in-memory, ordered record of the SDK calls made on a simulator, copying each line to a
 * file when one is given. It also reads the environment settings that shape the simulator's
 * faults. A fault is read as text split on ':' into call, channel and item, plus a separate result
 * code. The simulator then asks SimFailure::Matches on each call whether to fail it. Numbers are
 * parsed by the base library's integer parser, so list items and fault fields follow the same rule
 * as other settings.
 */
#include "platform/grabbers/sky/sim_journal.h"

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <sstream>

#include "base/env_number.h"

namespace grabbers::sky {

void CallJournal::Add(const std::string& line) {
    // The lock also covers the file append, so lines from concurrent calls reach the file in the
    // same order as in memory.
    std::lock_guard<std::mutex> guard(lock_);
    lines_.push_back(line);
    if (path_.empty()) return;
    // The file is opened and closed for every line, so each call is on disk as soon as it is made.
    // The glibc "e" flag makes the descriptor close-on-exec. If the open fails, the line is kept
    // only in memory.
    if (std::FILE* f = std::fopen(path_.c_str(), "ae")) {
        std::fprintf(f, "%s\n", line.c_str());
        std::fclose(f);
    }
}

std::vector<std::string> CallJournal::Lines() const {
    std::lock_guard<std::mutex> guard(lock_);
    // Returns a copy taken under the lock, so the caller can read it while calls continue.
    return lines_;
}

namespace {

// A whole number by the suite's one rule for settings (base/).
bool ParseWhole(const std::string& text, long long* out) {
    const std::optional<int64_t> value = os::ParseInteger(text);
    if (value) *out = *value;
    return value.has_value();
}

}  // namespace

std::string SimEnvText(const char* name) {
    const char* text = std::getenv(name);
    return text == nullptr ? std::string() : std::string(text);
}

bool SimEnvInt(const char* name, long long* out, std::string* problems) {
    const std::optional<int64_t> value = os::EnvInteger(name, problems);
    if (value) *out = *value;
    return value.has_value();
}

std::vector<long long> SimEnvList(const char* name, std::string* problems) {
    std::vector<long long> values;
    std::stringstream in(SimEnvText(name));
    std::string item;
    while (std::getline(in, item, ',')) {
        long long v = 0;
        // Empty items are skipped without a problem report, so "1,,2" gives {1, 2}.
        if (ParseWhole(item, &v)) values.push_back(v);
        else if (!item.empty() && problems) *problems += std::string(name) + ": \"" + item + "\" is not a number\n";
    }
    return values;
}

bool SimFailure::Matches(const char* name, long long ch, long long it) const {
    // An empty call name never matches. A channel or item of -1 matches any value, so
    // "S817_OpenChannel:2" fails only channel 2, on every item.
    return !call.empty() && call == name && (channel < 0 || channel == ch) && (item < 0 || item == it);
}

SimFailure SimEnvFailure(const char* callName, const char* codeName, std::string* problems) {
    SimFailure f;
    std::stringstream in(SimEnvText(callName));
    std::string part;
    std::vector<std::string> parts;
    while (std::getline(in, part, ':')) parts.push_back(part);
    if (parts.empty()) return f;
    f.call = parts[0];
    // ParseWhole writes only on success, so a channel that is not a number stays -1 and matches
    // every channel.
    if (parts.size() > 1 && !ParseWhole(parts[1], &f.channel) && problems)
        *problems += std::string(callName) + ": channel \"" + parts[1] + "\" is not a number\n";
    if (parts.size() > 2 && !ParseWhole(parts[2], &f.item) && problems)
        *problems += std::string(callName) + ": item \"" + parts[2] + "\" is not a number\n";
    long long code = 0;
    // When the code setting is absent or not a number, the default code 3 is kept.
    if (SimEnvInt(codeName, &code, problems)) f.code = static_cast<int32_t>(code);
    return f;
}

}  // namespace grabbers::sky
