#pragma once
// Numbers given by environment settings (the clock's speed and offset, the fatal pause's scale,
// the simulators' settings), all read by one rule: unset or empty means "not given"; otherwise
// the whole text, blanks around it aside, must be one finite number (a whole number where one is
// asked). Anything else is refused, never half-read: "2x" is not 2.
#include <cstdint>
#include <optional>
#include <string>

namespace os {

// The setting's number, or nothing when it is unset, empty or refused. A refusal is also said
// in *problem (the setting's name and its text) when a problem text is given.
std::optional<double> EnvDouble(const char* name, std::string* problem = nullptr);
std::optional<int64_t> EnvInteger(const char* name, std::string* problem = nullptr);

// The same rule on a text.
std::optional<double> ParseDouble(const std::string& text);
std::optional<int64_t> ParseInteger(const std::string& text);

}  // namespace os
