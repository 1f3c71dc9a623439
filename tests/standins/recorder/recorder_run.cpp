/*
 * Writes the start record and the arguments before anything else. It then reads the behaviour
 * setting and sleeps, after which it either kills itself or does the file actions and writes the
 * end record. A killed or slow run therefore still leaves its start lines.
 */
#include "tests/standins/recorder/recorder_run.h"

#include <signal.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "base/clock.h"
#include "tests/standins/recorder/recorder_effects.h"

namespace recorder {
namespace {

void Append(const std::string& text) {
    const char* log = std::getenv("ORVI_RECORDER_LOG");
    // Each call opens the log in append mode, so several programs can add to one log in turn.
    if (log == nullptr || *log == '\0') return;
    std::ofstream out(log, std::ios::app | std::ios::binary);
    out << text;
}

}  // namespace

std::string BehaviourVariable(const std::string& programName) {
    std::string name = "ORVI_RECORDER_";
    // For example, "plate-refit.exe" maps to ORVI_RECORDER_plate_refit_exe.
    for (char c : programName) name += std::isalnum(static_cast<unsigned char>(c)) || c == '_' ? c : '_';
    return name;
}

int Run(const std::string& programPath, const std::vector<std::string>& arguments) {
    std::string name = std::filesystem::path(programPath).filename().string();
    std::error_code ec;
    std::string folder = std::filesystem::current_path(ec).string();
    const char* script = std::getenv("ORVI_INPUT_SCRIPT");
    std::ostringstream record;
    record << "start\t" << name << "\t" << folder << "\t" << (script != nullptr ? script : "-") << "\t"
           << arguments.size() << "\n";
    for (size_t i = 0; i < arguments.size(); ++i) record << "arg\t" << i << "\t" << arguments[i] << "\n";
    Append(record.str());

    int code = 0;
    double sleepMs = 0.0;
    bool kill = false;
    if (const char* behaviour = std::getenv(BehaviourVariable(name).c_str())) {
        std::istringstream words(behaviour);
        std::string first;
        words >> first;
        if (first == "kill") {
            kill = true;
        } else {
            // A first word that is not a number reads as code 0; a missing second word leaves
            // sleepMs at 0, so there is no sleep.
            code = std::atoi(first.c_str());
        }
        words >> sleepMs;
    }
    if (sleepMs > 0.0) os::SleepMs(sleepMs);
    // SIGKILL ends the process here, so neither the file actions nor the end line happen.
    if (kill) raise(SIGKILL);
    DoEffects(name);
    Append("end\t" + name + "\t" + std::to_string(code) + "\n");
    return code;
}

}  // namespace recorder
