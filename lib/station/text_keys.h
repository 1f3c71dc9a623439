#pragma once
// Keys in text files: the line lookup of the window programs, and the rewrite of a key's value.
#include <string>
#include <vector>

namespace station {

// The lines of a text file, LF or CR LF, without their line ends; a UTF-8 or UTF-16 file with
// a byte-order mark is decoded to UTF-8 first (a last line without one
// counts; an end of file right after a line end adds no empty line). Throws std::runtime_error
// naming the file when it cannot be read.
std::vector<std::string> ReadTextLines(const std::string& file);

// The lines of a text, split as ReadTextLines splits a file.
std::vector<std::string> SplitTextLines(const std::string& text);

// The line with its text from the first "//" on cut away (a line without "//" stays
// whole).
std::string CutComment(const std::string& line);

// value := the last line of the file that holds the key (case-sensitive, anywhere) once its
// comment is cut; the value returned is the cut line. Every lookup starts empty, so a key that
// no line holds gives an empty value (never the caller's earlier value). Throws
// std::runtime_error naming the file when it cannot be read.
void FindLineInFile(const std::string& file, const std::string& key, std::string& value);

// Rewrites every line whose key part (its text before the first "=", and before any "//")
// holds the key, ignoring case, to that key part, "=" and the value; comment lines and lines
// that hold the key only in a value or comment stay as they are. Logs "Old StrList[Index] : "
// and "New StrList[Index] : " with each rewritten line.
void SetKeyValue(std::vector<std::string>& lines, const std::string& key, const std::string& value);

// SetKeyValue on the file's lines as ReadTextLines reads them, saved so that a crash never
// leaves a cut file: the new text goes to a temporary file beside it, flushed to disk, then
// renamed over the file. Each line keeps its own line end (CR LF or LF), and a file with a
// byte-order mark keeps its encoding (UTF-8 or UTF-16, either byte order). Throws std::runtime_error naming the file when it
// cannot be read or written; the file is then unchanged and no temporary file is left.
void UpdateKeyInFile(const std::string& file, const std::string& key, const std::string& value);

}  // namespace station
