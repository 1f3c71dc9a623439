/*
 * Wraps a C stdio handle opened in binary mode, so the CR LF bytes go out unchanged. A failed
 * write in Line sets a flag that stays set until Create clears it, and Close reports it in its
 * result.
 */
#include "common/text/crlf_text_file.h"

namespace common::text {

CrLfTextFile::~CrLfTextFile() {
    if (file_) std::fclose(file_);
}

bool CrLfTextFile::Create(const std::string& path) {
    if (file_) std::fclose(file_);
    failed_ = false;
    file_ = std::fopen(path.c_str(), "wb");
    return file_ != nullptr;
}

void CrLfTextFile::Line(const std::string& text) {
    if (!file_) {
        failed_ = true;
        return;
    }
    const std::string line = text + "\r\n";
    if (std::fwrite(line.data(), 1, line.size(), file_) != line.size() || std::fflush(file_) != 0) failed_ = true;
}

bool CrLfTextFile::Close() {
    if (!file_) return false;
    const bool closed = std::fclose(file_) == 0;
    file_ = nullptr;
    return closed && !failed_;
}

}  // namespace common::text
