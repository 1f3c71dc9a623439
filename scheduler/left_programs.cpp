#include "scheduler/left_programs.h"

#include "base/running_programs.h"

namespace scheduler {

std::string PostProcessingProgramsRunning(const std::string& stationFolder) {
    std::string running;
    for (const char* program : kPostProcessingPrograms) {
        const int count = os::CountRunningProcessesIn(program, stationFolder);
        if (count == 0) continue;
        running += (running.empty() ? "" : ", ") + std::string(program) +
                   (count > 1 ? " x " + std::to_string(count) : std::string());
    }
    return running;
}

}  // namespace scheduler
