#pragma once
// The post-processing programs that run in the station folder while this scheduler runs none of
// them. A scheduler waits for every program it starts, so one running then was left by another
// scheduler: one killed during its post-processing, whose program runs on alone (or the
// operator's controller started it). What such a program writes is taken on only once it has
// ended, never while it still writes.
#include <string>

namespace scheduler {

// The programs the post-processing starts, as the window programs start them (in the station
// folder).
inline constexpr const char* kPostProcessingPrograms[] = {"binaudit", "platerefit", "platesky", "spotterbatch",
                                                          "ffsheet"};

// Clock milliseconds between two looks at them.
inline constexpr double kLeftProgramPollMs = 5000.0;

// Those running in the station folder now, named with their counts ("spotterbatch",
// "platesky x 2", joined by ", "); empty when none runs.
std::string PostProcessingProgramsRunning(const std::string& stationFolder);

}  // namespace scheduler
