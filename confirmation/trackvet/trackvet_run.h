#pragma once
// trackvet: the operator's confirmation of one night's detections.
//
//   trackvet [FTPdetectinfo file]
//
// Exit codes: 0 done; 1 and 2 the fatal failures of start-up (and the library's own codes);
// 3 ended by a signal (SIGINT, SIGTERM, SIGHUP) after writing the decided tracks; 4 done, but
// something for an accepted track could not be made or written (each was reported).
#include <string>
#include <vector>

namespace trackvet {

constexpr int kExitInterrupted = 3;
constexpr int kExitProductsFailed = 4;

int RunTrackvet(const std::vector<std::string>& args);

}  // namespace trackvet
