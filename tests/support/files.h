#pragma once
// Whole-file reads and writes for tests.
#include <filesystem>
#include <string>
#include <vector>

namespace test_support {

// The file's bytes; empty when it cannot be read.
std::string ReadAll(const std::filesystem::path& path);
// Replaces the file with the bytes, making its folder first when it is missing.
void WriteAll(const std::filesystem::path& path, const std::string& bytes);
// The text's lines split at LF, a CR before the LF left out.
std::vector<std::string> Lines(const std::string& text);
// The file's lines, as Lines of its text.
std::vector<std::string> FileLines(const std::filesystem::path& path);
// The text with every "\n" turned into "\r\n", as a file made on Windows has it.
std::string WithCrLf(const std::string& text);
// The names of a folder's entries, hidden ones included, sorted; none when it cannot be read.
std::vector<std::string> EntryNames(const std::filesystem::path& folder);
// How often `what` occurs in the text.
int CountOf(const std::string& text, const std::string& what);
// True when the parts occur in the text in this order (each after the end of the one before).
bool InOrder(const std::string& text, const std::vector<std::string>& parts);

}  // namespace test_support
