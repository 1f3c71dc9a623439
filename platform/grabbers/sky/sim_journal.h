#pragma once
// What a simulated grabber offers its tests besides frames: a journal of every SDK call made on
// it, in order, and the environment settings that shape its faults.
//
// The journal keeps one line per call ("S812_OpenBoard(0) = 0") in memory and, when a path is
// given (ORVI_<FAMILY>_SIM_JOURNAL), appends each line to that file as it happens, so that a test
// can read the order of the calls a program made on the simulator.
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace grabbers::sky {

class CallJournal {
public:
    explicit CallJournal(std::string path = {}) : path_(std::move(path)) {}
    void Add(const std::string& line);
    std::vector<std::string> Lines() const;

private:
    mutable std::mutex lock_;
    std::string path_;
    std::vector<std::string> lines_;
};

// Reads a whole number from the environment into *out; false when the setting is absent or
// empty, and also when it is not a whole number (named in *problems, when given).
bool SimEnvInt(const char* name, long long* out, std::string* problems = nullptr);
// A comma-separated list of whole numbers (items that are not numbers are named in *problems).
std::vector<long long> SimEnvList(const char* name, std::string* problems = nullptr);
// The setting's text, or "" when absent.
std::string SimEnvText(const char* name);

// A failure a simulator is told to give: "Call", "Call:channel" or "Call:channel:item" in the
// environment, with its result code. Channel or item -1 mean any.
struct SimFailure {
    std::string call;
    long long channel = -1;
    long long item = -1;
    int32_t code = 3;
    bool Matches(const char* name, long long channel, long long item = -1) const;
};
SimFailure SimEnvFailure(const char* callName, const char* codeName, std::string* problems = nullptr);

}  // namespace grabbers::sky
