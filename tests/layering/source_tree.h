#pragma once
// What the layering checks read from the source tree and the build: the source files, the
// programs' folders, each file's quoted includes and each suite library's links.
#include <filesystem>
#include <string>
#include <vector>

#include "tests/layering/layer_map.h"

namespace layering {

// Source files (.h, .cpp, ...) by path from the root; build trees and hidden folders left out.
std::vector<std::string> SourceFiles(const std::filesystem::path& root);

// The programs' folders by path from the root: leaf folders (none but tests/ below them) that
// hold a main.cpp.
std::vector<std::string> ProgramFolders(const std::filesystem::path& root);

struct Include {
    int line = 0;
    std::string named;     // as written between the quotes
    std::string resolved;  // the file by path from the root; "" when no file has that name
};

// The #include "..." lines of a file (given by path from the root). A name is looked up from
// the root first, then beside the file.
std::vector<Include> QuotedIncludes(const std::filesystem::path& root, const std::string& file);

// "file:line includes "name", which names no file", or "" when the include names a file.
std::string DanglingIncludeText(const std::string& file, const Include& include);

// The library map the build writes at configure time: one line per library, "name folder linked...".
std::vector<Library> ReadLibraryMap(const std::filesystem::path& file);

}  // namespace layering
