/*
 * Looks up a key's line in a text file, turning any exception from the lookup into a logged
 * message and an empty line.
 */
#include "scheduler/key_lookup.h"

#include <stdexcept>

#include "lib/station/log.h"
#include "lib/station/text_keys.h"

namespace scheduler {

std::string KeyLineOrEmpty(const std::string& file, const std::string& key) {
    std::string line;
    try {
        station::FindLineInFile(file, key, line);
    } catch (const std::exception& e) {
        station::WriteLogLine(e.what());
        line.clear();
    }
    return line;
}

}  // namespace scheduler
