#pragma once
// The post-processing programs that a killed scheduler left running in the station folder. A
// scheduler waits for every program it starts, and each of them carries its scheduler's
// identity in its environment (station::kLauncherVariable): one whose scheduler no longer runs
// was left by a scheduler killed during its post-processing, and runs on alone. What it writes
// is taken on only once it has ended, never while it still writes. The operator's own runs
// (started by hand or from the controller) and the children of a scheduler that still runs are
// none of them: the night never waits for those.
#include <string>
#include <vector>

#include "base/running_programs.h"

namespace scheduler {

// The programs the post-processing starts, as the window programs start them (in the station
// folder).
inline constexpr const char* kPostProcessingPrograms[] = {"binaudit", "platerefit", "platesky", "spotterbatch",
                                                          "ffsheet"};

// Clock milliseconds between two looks at them.
inline constexpr double kLeftProgramPollMs = 5000.0;
// Clock milliseconds a left program is given to end on SIGTERM, and then on SIGKILL, as the
// scheduler ends its own children.
inline constexpr double kLeftProgramGraceMs = 60000.0;
inline constexpr double kLeftProgramKillWaitMs = 10000.0;

struct LeftProgram {
    std::string name;  // one of kPostProcessingPrograms
    os::RunningProcess process;
};

// The post-processing programs running in the station folder that a scheduler started and
// outlived.
std::vector<LeftProgram> ProgramsLeftInStation(const std::string& stationFolder);

// Their names with their counts ("spotterbatch", "platesky x 2", joined by ", ").
std::string LeftProgramNames(const std::vector<LeftProgram>& programs);

// Clock seconds since the program started.
double ClockSecondsRunning(const LeftProgram& program);

// Ends a left program in order (SIGTERM, then SIGKILL after the grace time) and removes the
// detection files it wrote into its session's archived folder since it started: a batch
// detection or a platesky run ended midway leaves its file cut short, which would pass for
// the night's tracks. A stop signal during the grace time cuts it short: the program, past its
// time and deaf to SIGTERM, is killed at once, so that the scheduler closes promptly and leaves
// nothing of it writing on. Every step logged; false when it could not be ended.
bool EndLeftProgram(const LeftProgram& program, const std::string& stationFolder);

}  // namespace scheduler
