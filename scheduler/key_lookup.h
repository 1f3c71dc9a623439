#pragma once
// The scheduler's lookup of a key in a text file (OrviGUI.ini, DonglesConfig.txt,
// Sensoray812_config.txt) for a handler that goes on without the file: FindLineInFile
// (lib/station/text_keys.h), with a file that cannot be read logged.
#include <string>

namespace scheduler {

// The last line holding the key once cut at its first "//"; a file that cannot be read is
// logged and holds no line.
std::string KeyLineOrEmpty(const std::string& file, const std::string& key);

}  // namespace scheduler
