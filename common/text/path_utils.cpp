#include "common/text/path_utils.h"

namespace common::text {

namespace {
bool IsSeparator(char c) { return c == '/' || c == '\\'; }
}  // namespace

void SplitPathName(const std::string& path, std::string& folder, std::string& name) {
    const std::string::size_type last = path.find_last_of("/\\");
    if (last == std::string::npos) {
        folder.clear();
        name = path;
        return;
    }
    // Assign via temporaries: the caller may pass the path itself as one of the outputs.
    std::string head = path.substr(0, last);
    std::string tail = path.substr(last + 1);
    folder = std::move(head);
    name = std::move(tail);
}

void AppendBackslash(std::string& path) {
    if (path.empty()) return;
    if (IsSeparator(path.back())) {
        path.back() = '/';
        return;
    }
    path += '/';
}

bool IsBareFileName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find_first_of("/\\:") == std::string::npos;
}

}  // namespace common::text
