#pragma once
// The scheduler's lookup of a key in a text file (OrviGUI.ini, DonglesConfig.txt,
// Sensoray812_config.txt): the last line that holds the key, after each line has been cut at
// its first "//". Unlike the controller's lookup it starts from an empty value, so a key that
// is missing never leaves an earlier key's or camera's line behind.
//
// Files edited on Windows may be UTF-8 or UTF-16 (little or big endian) with a byte-order
// mark, and end their lines with CR LF; all read the same. Text without a mark is taken as it
// is (the station's files are ASCII).
#include <string>
#include <vector>

namespace scheduler {

// The file's lines, decoded by its byte-order mark, without line ends (CR LF, LF or CR).
// Throws std::runtime_error naming the file when it cannot be read.
std::vector<std::string> ReadTextLines(const std::string& path);

// value := empty, then the last line holding key (case-sensitive, anywhere) once cut at its
// first "//". Throws std::runtime_error naming the file when it cannot be read.
void FindLineInFileCleared(const std::string& file, const std::string& key, std::string& value);

}  // namespace scheduler
