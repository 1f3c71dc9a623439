#pragma once
// How the upload and mail routines find the lines of OrviGUI.ini: a key gives the last line
// that holds it, or an empty text when none does. The controller uses FindLineInFile; the
// scheduler passes its own lookup.
#include <functional>
#include <string>

namespace station {

using KeyLineLookup = std::function<std::string(const std::string& key)>;

// FindLineInFile on the file; a file that cannot be read holds no line.
KeyLineLookup IniLineLookup(const std::string& iniFile);

// The text after the line's first "=", blanks trimmed from both ends (empty without "=").
std::string TextAfterEquals(const std::string& line);

// Characters first..last (1-based) of the line, trailing blanks trimmed (a value taken from
// fixed positions of a line that a Windows editor may have left a blank on).
std::string PositionalValue(const std::string& line, int first, int last);

}  // namespace station
