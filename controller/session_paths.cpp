/*
 * Case-blind replacement and last-path-component helpers for session paths. Matches are searched
 * for in lowered copies, while the pieces are cut from the original text, so unmatched text keeps
 * its case.
 */
#include "controller/session_paths.h"

#include <algorithm>
#include <cctype>

namespace orvigui {
namespace {

std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

}  // namespace

std::string ReplaceAllIgnoringCase(const std::string& text, const std::string& from, const std::string& to) {
    if (from.empty()) return text;
    const std::string lowerText = Lower(text), lowerFrom = Lower(from);
    std::string result;
    size_t start = 0;
    // Per-byte tolower keeps lengths, so positions found in lowerText index text. For example,
    // "a/capturedfiles/s" with to "ConfirmedFiles" gives "a/ConfirmedFiles/s".
    for (size_t at; (at = lowerText.find(lowerFrom, start)) != std::string::npos; start = at + from.size()) {
        result += text.substr(start, at - start) + to;
    }
    return result + text.substr(start);
}

std::string AfterLastSlash(const std::string& path) {
    size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace orvigui
