#pragma once
// Counting the running processes of a program, as a process snapshot would list them.
#include <string>

namespace os {

// The number of live processes (zombies left out) whose program file name is exactly `name`
// (letter case matters), read from /proc. The kernel keeps the first 15 characters of a
// program's name, so a longer name is compared on those.
int CountRunningProcesses(const std::string& name);

// The same, counting only the processes whose current folder is `folder` (the same folder
// whatever the path's spelling: links followed). A process whose current folder cannot be read
// (another user's) is not counted.
int CountRunningProcessesIn(const std::string& name, const std::string& folder);

}  // namespace os
