#include "scheduler/key_lookup.h"

#include <stdexcept>

#include "lib/station/log.h"
#include "lib/station/text_keys.h"

namespace scheduler {

void FindLineInFileCleared(const std::string& file, const std::string& key, std::string& value) {
    controller::FindLineInFile(file, key, value);
}

std::string KeyLineOrEmpty(const std::string& file, const std::string& key) {
    std::string line;
    try {
        FindLineInFileCleared(file, key, line);
    } catch (const std::exception& e) {
        controller::WriteLogLine(e.what());
        line.clear();
    }
    return line;
}

}  // namespace scheduler
