#pragma once
// Small helpers of the kit tests: a temporary folder per test.
#include <filesystem>
#include <string>
#include <unistd.h>

#include <gtest/gtest.h>

namespace kit_test {

inline std::filesystem::path TempFolder() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::filesystem::path folder = std::filesystem::temp_directory_path() /
                                   ("orvi_kit_" + std::to_string(getpid()) + "_" + info->name());
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    return folder;
}

}  // namespace kit_test
