#pragma once
// Small text work on the session paths the handlers build.
#include <string>

namespace orvigui {

// Every occurrence of `from` (ASCII case ignored) replaced by `to`.
std::string ReplaceAllIgnoringCase(const std::string& text, const std::string& from, const std::string& to);

// The text after the last '/' (or '\'), the whole text without one.
std::string AfterLastSlash(const std::string& path);

// True when `text` holds `part` (case-sensitive).
inline bool Holds(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

}  // namespace orvigui
