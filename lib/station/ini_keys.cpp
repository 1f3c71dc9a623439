/*
 * Reads settings from a file's lines by IniKey: MatchingLines picks the lines that a key's lookup
 * accepts, ValueOf cuts the value from fixed 1-based positions and converts it, and Find runs both
 * on the last match. Conversions go through std::from_chars, so the locale never changes the
 * decimal point. A value that fails to convert throws a std::runtime_error naming the file, line
 * number, key and text. SettingsFile keeps the path and lines it was built with, and all its
 * lookups are const.
 */
#include "lib/station/ini_keys.h"

#include <charconv>
#include <cmath>
#include <stdexcept>
#include <utility>

#include "lib/station/text_keys.h"

namespace station {
namespace {

[[noreturn]] void NotConverted(const std::string& path, const IniKey& key, const KeyLine& line,
                               const std::string& text, const char* what) {
    throw std::runtime_error(path + " line " + std::to_string(line.number) + ": the value of " + key.key + " \"" +
                             text + "\" is not " + what);
}

}  // namespace

bool KeyMatches(const IniKey& key, const std::string& line) {
    // Begins compares only the first key-length characters, so a line shorter than the key never
    // matches; Anywhere and LastLine accept the key at any position.
    if (key.lookup == KeyLookup::Begins) return line.compare(0, std::string(key.key).size(), key.key) == 0;
    return line.find(key.key) != std::string::npos;
}

std::string LastKeyLine(const std::string& file, const IniKey& key) {
    std::string line;
    FindLineInFile(file, key.key, line);
    return line;
}

std::string CharactersOf(const std::string& line, int first, int last) {
    // An empty result covers first below 1, last before first, and a start past the line's end;
    // for kConfirmationProgram (1, 0) this gives empty, which ValueOf replaces with the whole
    // line.
    if (first < 1 || last < first || static_cast<size_t>(first) > line.size()) return {};
    // substr clamps the length, so "O-C(arcmin)=1.25" with 13..22 gives "1.25" although the line
    // ends before character 22.
    return line.substr(static_cast<size_t>(first - 1), static_cast<size_t>(last - first + 1));
}

bool ParseWholeNumber(const std::string& text, int64_t& value) {
    const char* begin = text.data();
    const char* end = text.data() + text.size();
    // from_chars accepts a leading '-' but not '+', so '+' is skipped here; "+" alone or "" then
    // fails.
    if (begin != end && *begin == '+') ++begin;
    if (begin == end) return false;
    int32_t result = 0;  // the window programs' whole numbers are 32-bit
    auto [stop, error] = std::from_chars(begin, end, result);
    // A value beyond the int32_t range fails, and trailing characters such as a blank or "12a"
    // fail because stop must reach the end.
    if (error != std::errc() || stop != end) return false;
    value = result;
    return true;
}

bool ParseDecimalNumber(const std::string& text, double& value) {
    const char* begin = text.data();
    const char* end = text.data() + text.size();
    if (begin != end && *begin == '+') ++begin;
    if (begin == end) return false;
    double result = 0.0;
    auto [stop, error] = std::from_chars(begin, end, result, std::chars_format::general);
    // "nan" and "inf" convert, but no setting is such a number.
    if (error != std::errc() || stop != end || !std::isfinite(result)) return false;
    value = result;
    return true;
}

SettingsFile SettingsFile::Load(const std::string& path) { return SettingsFile(path, ReadTextLines(path)); }

SettingsFile::SettingsFile(std::string path, std::vector<std::string> lines)
    : path_(std::move(path)), lines_(std::move(lines)) {}

std::vector<KeyLine> SettingsFile::MatchingLines(const IniKey& key) const {
    std::vector<KeyLine> found;
    for (size_t i = 0; i < lines_.size(); ++i) {
        // Only LastLine lines are cut at "//" before matching, and the cut line is what gets
        // stored and later sliced.
        std::string line = key.lookup == KeyLookup::LastLine ? CutComment(lines_[i]) : lines_[i];
        if (KeyMatches(key, line)) found.push_back({static_cast<int>(i + 1), line});
    }
    // For LastLine only the last match is kept, so Find reports a single line.
    if (key.lookup == KeyLookup::LastLine && found.size() > 1) found.erase(found.begin(), found.end() - 1);
    return found;
}

KeyResult SettingsFile::ValueOf(const IniKey& key, const KeyLine& line) const {
    KeyResult result;
    result.found = true;
    result.lines.push_back(line);
    std::string text = CharactersOf(line.line, key.first, key.last);
    switch (key.value) {
        case KeyValue::Integer:
            result.text = text;
            if (!ParseWholeNumber(text, result.integer)) NotConverted(path_, key, line, text, "a whole number");
            break;
        case KeyValue::FirstWord:
            // Without a blank, find gives npos and the whole text is kept, so "3 5 7" gives "3"
            // and "12" stays "12".
            result.text = text.substr(0, text.find(' '));
            if (!ParseWholeNumber(result.text, result.integer)) {
                NotConverted(path_, key, line, result.text, "a whole number");
            }
            break;
        case KeyValue::Real:
            result.text = text;
            if (!ParseDecimalNumber(text, result.real)) NotConverted(path_, key, line, text, "a decimal number");
            break;
        case KeyValue::Text:
            result.text = key.last == 0 ? line.line : text;
            break;
        case KeyValue::TextNoBlanks:
            for (char c : text) {
                // Only the space character is removed; other whitespace stays.
                if (c != ' ') result.text += c;
            }
            break;
        case KeyValue::TextAfterEquals: {
            size_t equals = line.line.find('=');
            std::string after = line.line.substr(equals + 1);
            // "smtpserver=mail=x" gives "mail", and a line with a single "=" gives everything
            // after it.
            result.text = after.substr(0, after.find('='));
            break;
        }
        case KeyValue::LineBeginsWithKey:
            // "IncludeExtraBinFiles=true" counts when its line begins with "IncludeExtraBinFiles".
            std::string name = std::string(key.key).substr(0, std::string(key.key).find('='));
            // The match was made on the whole key, but presence needs the line to start with the
            // name, so "xIncludeExtraBinFiles=true" matches yet gives present false.
            result.present = line.line.compare(0, name.size(), name) == 0;
            break;
    }
    return result;
}

KeyResult SettingsFile::Find(const IniKey& key) const {
    std::vector<KeyLine> lines = MatchingLines(key);
    // No match returns the default result: found false with 0, 0.0, empty text and present false.
    if (lines.empty()) return {};
    KeyResult result = ValueOf(key, lines.back());
    // The value comes from the last line, while lines gets every match in file order.
    result.lines = std::move(lines);
    return result;
}

}  // namespace station
