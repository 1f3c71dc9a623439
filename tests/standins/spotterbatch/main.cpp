// spotterbatch: the stand-in batch detector (spotterbatch_run.h).
#include <filesystem>
#include <string>
#include <vector>

#include "tests/standins/spotterbatch/spotterbatch_run.h"

// Passes the arguments after the program name to RunSpotterbatch, with the running program's
// folder read from /proc/self/exe, or "./" when that link cannot be read.
int main(int argc, char** argv) {
    std::error_code ec;
    std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    std::string folder = ec ? std::string("./") : self.parent_path().string() + "/";
    return spotterbatch::RunSpotterbatch(std::vector<std::string>(argv + 1, argv + argc), folder);
}
