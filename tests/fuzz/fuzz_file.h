#pragma once
// Readers of outside files take a path: a fuzz input is written to a file of the process's own
// folder under the name the reader expects, and the folder is removed when the process ends.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace fuzz {

class InputFolder {
public:
    InputFolder()
        : folder_(std::filesystem::temp_directory_path() /
                  ("orvi-fuzz-" + std::to_string(::getpid()))) {
        std::filesystem::create_directories(folder_);
    }
    ~InputFolder() {
        std::error_code ec;
        std::filesystem::remove_all(folder_, ec);
    }

    // Writes the bytes to `name` in the folder and returns the file's path.
    std::string Write(const std::string& name, const uint8_t* data, size_t size) const {
        const std::filesystem::path path = folder_ / name;
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
        return path.string();
    }
    std::string Write(const std::string& name, const std::string& text) const {
        return Write(name, reinterpret_cast<const uint8_t*>(text.data()), text.size());
    }

private:
    std::filesystem::path folder_;
};

// One folder for the whole run.
inline const InputFolder& Inputs() {
    static const InputFolder folder;
    return folder;
}

// The text repeated until it holds at least `lines` lines (a line end is put after it when it
// lacks one), or empty when that would take more than `maxBytes`: a short input then reaches
// what a reader does only past a count of lines, such as a table's capacity.
inline std::string RepeatedToLines(const std::string& text, size_t lines, size_t maxBytes) {
    std::string unit = text;
    if (unit.empty() || unit.back() != '\n') unit += '\n';
    size_t perUnit = 0;
    for (char c : unit) perUnit += c == '\n';
    const size_t repeats = (lines + perUnit - 1) / perUnit;
    if (repeats > maxBytes / unit.size()) return {};
    std::string repeated;
    repeated.reserve(repeats * unit.size());
    for (size_t i = 0; i < repeats; ++i) repeated += unit;
    return repeated;
}

// Calls check on the input as it stands and, when it is short enough, repeated past `lines`
// lines (up to 256 KiB).
template <typename Check>
void AsItStandsAndRepeated(const uint8_t* data, size_t size, size_t lines, Check check) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    check(text);
    const std::string repeated = RepeatedToLines(text, lines, size_t{1} << 18);
    if (!repeated.empty()) check(repeated);
}

// A command line and the answers to its prompts: the input's first line split into its
// blank-separated words, and the lines after it.
struct CommandInput {
    std::vector<std::string> words;
    std::string answers;
};

inline CommandInput SplitCommandInput(const uint8_t* data, size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    const size_t end = input.find('\n');
    CommandInput command;
    std::istringstream words(input.substr(0, end));
    for (std::string word; words >> word;) command.words.push_back(word);
    if (end != std::string::npos) command.answers = input.substr(end + 1);
    return command;
}

// The input cut at its first NUL: the text before it and the text after it (empty without one),
// for a target that reads two files.
inline std::pair<std::string, std::string> SplitAtNul(const uint8_t* data, size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    const size_t cut = input.find('\0');
    if (cut == std::string::npos) return {input, std::string()};
    return {input.substr(0, cut), input.substr(cut + 1)};
}

}  // namespace fuzz
