#pragma once
// The scheduler tests' temporary folders and file helpers are the suite's own.
#include <string>

#include "tests/support/files.h"
#include "tests/support/temp_folder.h"

namespace scheduler_test {

using TempFolder = test_support::TempFolder;

inline void WriteBytes(const std::string& path, const std::string& bytes) { test_support::WriteAll(path, bytes); }
inline std::string ReadBytes(const std::string& path) { return test_support::ReadAll(path); }

}  // namespace scheduler_test
