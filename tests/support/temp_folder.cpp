#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <system_error>

namespace test_support {

namespace {

std::filesystem::path MakeFresh(std::string leaf) {
    for (char& c : leaf)
        if (c == '/' || c == ' ') c = '_';
    std::filesystem::path path = std::filesystem::temp_directory_path() / leaf;
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
    std::filesystem::create_directories(path);
    return path;
}

}  // namespace

bool KeepTestFolders() {
    const char* keep = std::getenv("ORVI_KEEP_TEST_FOLDERS");
    return keep != nullptr && *keep != '\0' && std::string(keep) != "0";
}

TempFolder::TempFolder() {
    const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
    std::string leaf = "orvi";
    if (info != nullptr) leaf += std::string("_") + info->test_suite_name() + "_" + info->name();
    path_ = MakeFresh(leaf + "_" + std::to_string(::getpid()));
}

TempFolder::TempFolder(const std::string& name) {
    path_ = MakeFresh("orvi_" + name + "_" + std::to_string(::getpid()));
}

TempFolder::~TempFolder() {
    if (KeepTestFolders()) return;
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

}  // namespace test_support
