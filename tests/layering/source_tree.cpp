/*
 * Walks a source tree to list its source files and program folders, reads each file's quoted
 * includes, and parses the library map. Both walks prune folders with the same Skipped rule. An
 * include name is resolved from the root first, then beside the including file. An include that
 * resolves to no file keeps an empty resolved path, which DanglingIncludeText turns into a
 * message. Every returned path is relative to the root and uses '/' separators.
 */
#include "tests/layering/source_tree.h"

#include <fstream>
#include <regex>
#include <sstream>
#include <stdexcept>

namespace fs = std::filesystem;

namespace layering {

namespace {

// Prunes a folder whose name starts with '.' at any depth, and one whose name starts with "build"
// only directly under the root. For example, "build-debug" at the top is skipped but "src/build"
// is walked. rfind(x, 0) == 0 is a starts-with test.
bool Skipped(const fs::recursive_directory_iterator& it) {
    const std::string name = it->path().filename().string();
    return it->is_directory() && (name.rfind('.', 0) == 0 || (it.depth() == 0 && name.rfind("build", 0) == 0));
}

bool HasSubFoldersBesideTests(const fs::path& folder) {
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.is_directory() && entry.path().filename() != "tests") return true;
    return false;
}

}  // namespace

std::vector<std::string> SourceFiles(const fs::path& root) {
    std::vector<std::string> files;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
        if (Skipped(it)) {
            // Without this the iterator would still descend into the skipped folder; continue
            // alone only drops the folder's own entry.
            it.disable_recursion_pending();
            continue;
        }
        const std::string ext = it->path().extension().string();
        if (it->is_regular_file() && (ext == ".h" || ext == ".cpp" || ext == ".hpp" || ext == ".cc"))
            files.push_back(fs::relative(it->path(), root).generic_string());
    }
    return files;
}

std::vector<std::string> ProgramFolders(const fs::path& root) {
    std::vector<std::string> programs;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
        if (Skipped(it)) {
            it.disable_recursion_pending();
            continue;
        }
        const fs::path folder = it->path().parent_path();
        // A folder counts only when it has no subfolder other than tests. "apps/x" with
        // "apps/x/tests" qualifies; with "apps/x/util" beside it, it does not.
        if (it->is_regular_file() && it->path().filename() == "main.cpp" && !HasSubFoldersBesideTests(folder))
            programs.push_back(fs::relative(folder, root).generic_string());
    }
    return programs;
}

std::vector<Include> QuotedIncludes(const fs::path& root, const std::string& file) {
    static const std::regex include(R"re(^\s*#\s*include\s*"([^"]+)")re");
    std::vector<Include> found;
    // An unreadable file leaves the stream failed, so getline stops at once and the result is
    // empty.
    std::ifstream in(root / file);
    int number = 0;
    for (std::string line; std::getline(in, line);) {
        ++number;
        std::smatch m;
        if (!std::regex_search(line, m, include)) continue;
        Include inc{number, m[1], ""};
        const fs::path beside = (root / file).parent_path() / inc.named;
        // The root lookup wins when both files exist. lexically_normal folds "a/../b.h" to "b.h",
        // so resolved names compare as plain paths from the root.
        if (fs::is_regular_file(root / inc.named))
            inc.resolved = fs::path(inc.named).lexically_normal().generic_string();
        else if (fs::is_regular_file(beside))
            inc.resolved = fs::relative(beside, root).lexically_normal().generic_string();
        found.push_back(inc);
    }
    return found;
}

std::string DanglingIncludeText(const std::string& file, const Include& include) {
    if (!include.resolved.empty()) return "";
    return file + ":" + std::to_string(include.line) + " includes \"" + include.named + "\", which names no file";
}

std::vector<Library> ReadLibraryMap(const fs::path& file) {
    std::ifstream in(file);
    if (!in) throw std::runtime_error("cannot read the library map " + file.string());
    std::vector<Library> libraries;
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        Library library;
        // A blank line fails this read too and throws, as does a line with only a name. "core
        // src/core base" gives name core, folder src/core and links {base}.
        if (!(words >> library.name >> library.folder))
            throw std::runtime_error(file.string() + ": a line without a library and its folder: \"" + line + "\"");
        for (std::string linked; words >> linked;) library.linked.push_back(linked);
        libraries.push_back(library);
    }
    return libraries;
}

}  // namespace layering
