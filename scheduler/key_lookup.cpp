#include "scheduler/key_lookup.h"

#include "controller/shared/text_keys.h"

namespace scheduler {

void FindLineInFileCleared(const std::string& file, const std::string& key, std::string& value) {
    controller::FindLineInFile(file, key, value);
}

}  // namespace scheduler
