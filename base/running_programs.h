#pragma once
// Counting the running processes of a program, as a process snapshot would list them, and
// reading what the scheduler needs to know of the ones it did not start itself.
#include <functional>
#include <string>
#include <vector>

namespace os {

// The number of live processes (zombies left out) whose program file name is exactly `name`
// (letter case matters), read from /proc. The kernel keeps the first 15 characters of a
// program's name, so a longer name is compared on those.
int CountRunningProcesses(const std::string& name);

// The same, counting only the processes whose current folder is `folder` (the same folder
// whatever the path's spelling: links followed). A process whose current folder cannot be read
// (another user's) is not counted.
int CountRunningProcessesIn(const std::string& name, const std::string& folder);

// One live process, read from /proc.
struct RunningProcess {
    int pid = 0;
    // "<pid>:<start in clock ticks since boot>": names the process and no later one that is
    // given the same pid.
    std::string identity;
    double realSecondsRunning = 0.0;  // real seconds since it started
    double startUnixSeconds = 0.0;    // when it started, real UT seconds since 1970
    std::vector<std::string> arguments;    // its command line, the program first
    std::vector<std::string> environment;  // "NAME=value", as it was started with
};

// The live processes counted by CountRunningProcessesIn, read. One whose command line or
// environment cannot be read (another user's) has them empty.
std::vector<RunningProcess> RunningProcessesIn(const std::string& name, const std::string& folder);

// The value of an environment entry of a process; empty when it has none.
std::string EnvironmentValue(const RunningProcess& process, const std::string& name);

// The identity (as RunningProcess::identity) of this process.
std::string OwnProcessIdentity();

// True while the process an identity names lives (a zombie has ended).
bool ProcessIdentityRunning(const std::string& identity);

// Ends a process that is not this process's child, in order: SIGTERM, with SIGCONT so that a
// stopped one takes it, then SIGKILL when it still lives after graceMs of the clock, or as soon
// as stopRequested holds during that grace time (asked every 20 ms of real time). True once it
// has ended (within killWaitMs more); a pid given meanwhile to another process is never
// signalled.
bool EndProcess(const RunningProcess& process, double graceMs, double killWaitMs,
                const std::function<bool()>& stopRequested = {});

}  // namespace os
