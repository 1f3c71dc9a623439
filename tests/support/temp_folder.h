#pragma once
// A fresh temporary folder for one test, removed when the test is done (kept, for a look
// afterwards, when ORVI_KEEP_TEST_FOLDERS is set).
#include <filesystem>
#include <string>

namespace test_support {

class TempFolder {
public:
    // Named after the running test (suite, test and process id), so parallel tests never share.
    TempFolder();
    // Named "orvi_<name>_<process id>", for a folder made outside a running test. A process's
    // second and later folders get a serial as well.
    explicit TempFolder(const std::string& name);
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& Path() const { return path_; }
    // The folder with the trailing '/' that the suite's folder strings carry.
    std::string Folder() const { return path_.string() + "/"; }
    // A file (or sub-folder) in the folder.
    std::string File(const std::string& leaf) const { return (path_ / leaf).string(); }
    std::string operator/(const std::string& leaf) const { return File(leaf); }

private:
    std::filesystem::path path_;
    std::string testPrefix_;  // "orvi_<suite>_<test>_" for a folder named after the running test
};

// True when ORVI_KEEP_TEST_FOLDERS asks to keep temporary folders.
bool KeepTestFolders();

}  // namespace test_support
