#pragma once
// When a file or folder was created: the birth time that statx reports, where the file system
// keeps one, else the modification time (which is also when a copied file was made).
#include <cstdint>
#include <string>

namespace os {

// Nanoseconds since 1970-01-01 00:00:00 UT; false when the path cannot be read.
bool CreationTimeNs(const std::string& path, int64_t& unixNanoseconds);

}  // namespace os
