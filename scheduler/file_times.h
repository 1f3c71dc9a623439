#pragma once
// When a file or folder was made, as a local date-time number (days since 1899-12-30 local).
#include <string>

namespace scheduler {

// The creation time (else the modification time) in local time; 0 when it cannot be read.
long double FileCreationTimeLocal(const std::string& path);

}  // namespace scheduler
