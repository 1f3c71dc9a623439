#include "scheduler/instances.h"

#include <filesystem>

#include "controller/shared/ini_keys.h"
#include "controller/shared/log.h"
#include "platform/os/running_programs.h"
#include "scheduler/key_lookup.h"

namespace scheduler {

int32_t BoardNumberOf(const std::string& stationFolder) {
    std::string file = stationFolder + "Sensoray812_config.txt";
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) return 0;
    std::string line;
    FindLineInFileCleared(file, "Sensoray board", line);
    controller::WriteLogLine("Sensoray812_config.txt : " + line);
    int32_t board = 0;
    if (!line.empty()) {
        std::string value = line.substr(line.rfind('=') == std::string::npos ? line.size() : line.rfind('=') + 1);
        size_t b = value.find_first_not_of(" \t");
        size_t e = value.find_last_not_of(" \t");
        value = b == std::string::npos ? "" : value.substr(b, e - b + 1);
        int64_t number = 0;
        if (controller::ParseWholeNumber(value, number) && number >= 0 && number < 1000) {
            board = static_cast<int32_t>(number);
        } else {
            controller::WriteLogLine(file + ": the board number \"" + value + "\" is not a whole number, 0 taken");
        }
    }
    controller::WriteLogLine("N_Board : " + std::to_string(board));
    return board;
}

bool WaitForOtherSchedulers(int32_t board, const std::function<int()>& count,
                            const std::function<void(double ms)>& sleep) {
    double waited = 0.0;
    for (;;) {
        int running = count();
        controller::WriteLogLine("N_Duskwatch : " + std::to_string(running));
        if (board + 1 >= running) return true;
        if (waited >= kInstanceBoundMs) return false;
        sleep(kInstanceStepMs);
        waited += kInstanceStepMs;
    }
}

int CountSchedulers() { return os::CountRunningProcesses("Duskwatch"); }

}  // namespace scheduler
