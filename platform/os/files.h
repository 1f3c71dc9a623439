#pragma once
// File work without a shell: everything goes through std::filesystem.
#include <cstdint>
#include <string>

namespace os {

// Renames a file; on failure returns false and says why in *error (when given).
bool RenameFile(const std::string& from, const std::string& to, std::string* error = nullptr);

// Removes a file if it exists; true when it is gone.
bool RemoveFile(const std::string& path);

// True when the path names an existing regular file.
bool FileExists(const std::string& path);

// Size in bytes, or -1 when the file cannot be read.
int64_t FileSize(const std::string& path);

}  // namespace os
