/*
 * Supplies a key lookup over a file that treats an unreadable file as holding no line, plus two
 * helpers that cut a value from a found line and trim its blanks.
 */
#include "lib/station/key_lines.h"

#include <stdexcept>

#include "common/text/text_lines.h"
#include "lib/station/ini_keys.h"
#include "lib/station/text_keys.h"

namespace station {

KeyLineLookup IniLineLookup(const std::string& iniFile) {
    // The file name is captured by value, so the lookup stays usable after the caller's string is
    // gone.
    return [iniFile](const std::string& key) {
        std::string line;
        try {
            FindLineInFile(iniFile, key, line);
        } catch (const std::runtime_error&) {
            line.clear();
        }
        return line;
    };
}

std::string TextAfterEquals(const std::string& line) {
    const size_t equals = line.find('=');
    if (equals == std::string::npos) return {};
    return common::text::TrimLeft(common::text::TrimRight(line.substr(equals + 1)));
}

std::string PositionalValue(const std::string& line, int first, int last) {
    return common::text::TrimRight(CharactersOf(line, first, last));
}

}  // namespace station
