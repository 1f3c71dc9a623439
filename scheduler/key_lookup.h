#pragma once
// The scheduler's lookup of a key in a text file (OrviGUI.ini, DonglesConfig.txt,
// Sensoray812_config.txt): the last line that holds the key, after each line has been cut at
// its first "//". It starts from an empty value, so a key that is missing never leaves an
// earlier key's or camera's line behind. Files with a UTF-8 or UTF-16 byte-order mark and CR LF
// line ends read as plain ones.
#include <string>

namespace scheduler {

// value := empty, then the last line holding key (case-sensitive, anywhere) once cut at its
// first "//". Throws std::runtime_error naming the file when it cannot be read.
void FindLineInFileCleared(const std::string& file, const std::string& key, std::string& value);

// The same lookup for a handler that goes on without the file: one that cannot be read is
// logged and holds no line.
std::string KeyLineOrEmpty(const std::string& file, const std::string& key);

}  // namespace scheduler
