#pragma once
// Readers of outside files take a path: a fuzz input is written to a file of the process's own
// folder under the name the reader expects, and the folder is removed when the process ends.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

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

}  // namespace fuzz
