#pragma once
// A text file the suite writes line by line, each line ended with CR LF as the station network's
// files are. Write failures are remembered and reported by Close, so that a full disk is never
// taken for a complete file.
#include <cstdio>
#include <string>

namespace common::text {

class CrLfTextFile {
public:
    CrLfTextFile() = default;
    ~CrLfTextFile();
    CrLfTextFile(const CrLfTextFile&) = delete;
    CrLfTextFile& operator=(const CrLfTextFile&) = delete;

    // Creates (truncating) the file; false when it cannot be created.
    bool Create(const std::string& path);
    // Appends text and CR LF, flushed at once so that the file grows as the run goes on.
    void Line(const std::string& text);
    // Closes the file; false when a write or the close failed.
    bool Close();

private:
    std::FILE* file_ = nullptr;
    bool failed_ = false;
};

}  // namespace common::text
