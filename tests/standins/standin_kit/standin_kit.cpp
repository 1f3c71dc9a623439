#include "tests/standins/standin_kit/standin_kit.h"

#include <fcntl.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "base/clock.h"

namespace standin {
namespace {

// Each character that is not a letter or digit becomes '_', so "Kolvar_inspect" gives
// "KOLVAR_INSPECT" and "a-b" gives "A_B".
std::string Upper(const std::string& name) {
    std::string out;
    for (unsigned char c : name) out += std::isalnum(c) ? static_cast<char>(std::toupper(c)) : '_';
    return out;
}

// An unset or empty variable gives nothing silently; text with trailing characters, such as
// "12ms", is named on stderr and also gives nothing.
std::optional<double> NumberSetting(const std::string& variable) {
    const char* value = std::getenv(variable.c_str());
    if (value == nullptr || *value == '\0') return std::nullopt;
    char* end = nullptr;
    double number = std::strtod(value, &end);
    if (end == value || *end != '\0') {
        std::fprintf(stderr, "%s is not a number: %s\n", variable.c_str(), value);
        return std::nullopt;
    }
    return number;
}

}  // namespace

std::string WorkingFolder() {
    std::error_code ec;
    std::string folder = std::filesystem::current_path(ec).string();
    // On failure current_path yields an empty path, returned as is, so the call log name then
    // becomes relative.
    return folder.empty() || folder.back() == '/' ? folder : folder + "/";
}

void RecordCall(const std::string& name, const std::vector<std::string>& args) {
    std::string line = name + " args=" + std::to_string(args.size());
    for (const std::string& arg : args) line += " \"" + arg + "\"";
    line += "\n";
    const char* named = std::getenv("ORVI_STANDIN_CALL_LOG");
    std::string path = named != nullptr && *named != '\0' ? std::string(named) : WorkingFolder() + name + "_calls.txt";
    // O_APPEND with a single write keeps each record on one line of its own; a file that cannot be
    // opened drops the record silently.
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) return;
    ssize_t written = ::write(fd, line.data(), line.size());
    (void)written;
    ::close(fd);
}

Faults LoadFaults(const std::string& name) {
    Faults faults;
    const std::string prefix = "ORVI_" + Upper(name) + "_";
    // The exit code is truncated toward zero, so "3.9" gives 3; a setting of "0" still counts as
    // set and ends the call with 0.
    if (auto code = NumberSetting(prefix + "EXITCODE")) faults.exitCode = static_cast<int>(*code);
    if (auto sleep = NumberSetting(prefix + "SLEEPMS")) faults.sleepMs = *sleep;
    return faults;
}

std::optional<int> StartCall(const std::string& name, const std::vector<std::string>& args) {
    RecordCall(name, args);
    Faults faults = LoadFaults(name);
    if (faults.exitCode) return faults.exitCode;
    // Only a positive pause is taken; zero or negative values do nothing.
    if (faults.sleepMs > 0) os::SleepMs(faults.sleepMs);
    return std::nullopt;
}

}  // namespace standin
