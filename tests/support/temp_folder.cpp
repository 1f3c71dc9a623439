#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <system_error>

namespace test_support {

namespace {

// The process id and a serial keep folders apart across parallel test processes and within one.
std::filesystem::path MakeFresh(std::string leaf) {
    static std::atomic<int> serial{0};
    leaf += "_" + std::to_string(::getpid());
    if (int n = serial++; n > 0) leaf += "_" + std::to_string(n);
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
    path_ = MakeFresh(leaf);
}

TempFolder::TempFolder(const std::string& name) {
    path_ = MakeFresh("orvi_" + name);
}

TempFolder::~TempFolder() {
    if (KeepTestFolders()) return;
    namespace fs = std::filesystem;
    std::error_code ignored;
    // Folders a test made read-only must become writable again to be removed.
    fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ignored);
    for (auto it = fs::recursive_directory_iterator(path_, ignored); !ignored && it != fs::recursive_directory_iterator();
         it.increment(ignored)) {
        if (it->is_directory(ignored)) fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
    }
    ignored.clear();
    fs::remove_all(path_, ignored);
}

}  // namespace test_support
