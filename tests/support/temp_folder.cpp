#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <system_error>

namespace test_support {

namespace {

std::string SafeLeaf(std::string leaf) {
    for (char& c : leaf)
        if (c == '/' || c == ' ') c = '_';
    return leaf;
}

// The process id and a serial keep folders apart across parallel test processes and within one.
std::filesystem::path MakeFresh(const std::string& leaf) {
    static std::atomic<int> serial{0};
    std::string unique = leaf + "_" + std::to_string(::getpid());
    if (int n = serial++; n > 0) unique += "_" + std::to_string(n);
    std::filesystem::path path = std::filesystem::temp_directory_path() / SafeLeaf(unique);
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
    std::filesystem::create_directories(path);
    return path;
}

// The process id in a folder name "<prefix><pid>" or "<prefix><pid>_<serial>"; 0 for another name.
pid_t ProcessOf(const std::string& name, const std::string& prefix) {
    if (name.rfind(prefix, 0) != 0) return 0;
    const std::string rest = name.substr(prefix.size());
    const size_t end = rest.find('_');
    const std::string digits = rest.substr(0, end);
    if (digits.empty() || digits.find_first_not_of("0123456789") != std::string::npos || digits.size() > 9) return 0;
    if (end != std::string::npos && (end + 1 == rest.size() || rest.find_first_not_of("0123456789", end + 1) != std::string::npos))
        return 0;
    return static_cast<pid_t>(std::stol(digits));
}

// A death test's child runs the test again in a process of its own and ends without unwinding,
// so its folder stays: the test's own process removes such folders of its test once their
// process is gone.
void RemoveFoldersOfEndedProcesses(const std::string& prefix) {
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::temp_directory_path(), ignored)) {
        const pid_t owner = ProcessOf(entry.path().filename().string(), prefix);
        if (owner <= 0 || owner == ::getpid()) continue;
        if (::kill(owner, 0) == 0 || errno != ESRCH) continue;
        std::filesystem::remove_all(entry.path(), ignored);
    }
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
    if (info != nullptr) testPrefix_ = SafeLeaf(leaf) + "_";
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
    if (!testPrefix_.empty()) RemoveFoldersOfEndedProcesses(testPrefix_);
}

}  // namespace test_support
