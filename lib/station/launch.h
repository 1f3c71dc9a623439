#pragma once
// The launch step: how the window programs start a program of the suite (or an outside one)
// and wait for it while their window stays responsive.
//
// A program is named by its bare file name ("spotterbatch.exe" or "spotterbatch": the ".exe"
// is dropped; a name with a folder in it is refused). It is looked for in the station folder,
// then beside the running program, then on PATH. A ".bat" file runs through /bin/sh. The
// argument string is split at blanks into an argument vector, except for the paths that the
// caller adds whole; no shell ever sees it. The child starts in the start folder with its input
// from /dev/null and its output appended to the program's log file; it does not inherit
// ORVI_INPUT_SCRIPT (a test names a script for one program with ORVI_INPUT_SCRIPT_<program>,
// which the child then gets as its ORVI_INPUT_SCRIPT). It is never killed by the controller:
// when the window closes during a wait, the child runs on.
//
// A text file (".txt") given in place of a program opens in the host's notes editor, which the
// step waits for; another document (a BMP thumbnail sheet, say) opens with the desktop's
// program (xdg-open), not waited for.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/process.h"

namespace station {

// The argument string of a launch: literal words and whole paths, joined as written.
class LaunchArguments {
public:
    LaunchArguments() = default;
    // Words split at blanks ("1 8 " gives "1" and "8").
    LaunchArguments& Words(const std::string& text);
    // One argument whatever it holds (a path from the program's state).
    LaunchArguments& Whole(const std::string& path);

    // The string as the log shows it (words and paths joined as given).
    const std::string& Joined() const { return joined_; }
    const std::vector<std::string>& Vector() const { return vector_; }

private:
    std::string joined_;
    std::vector<std::string> vector_;
};

// What the window offers a launch step.
class LaunchHost {
public:
    virtual ~LaunchHost() = default;
    // Shows the status text ("Running " + program).
    virtual void ShowStatus(const std::string& text) = 0;
    // Handles the window's pending events and pauses at most 50 ms. May throw to abandon the
    // wait (the window was closed); the child then runs on.
    virtual void PumpAndPause() = 0;
    // Opens the text file in the notes editor and returns when it is closed (modal).
    virtual void EditTextFile(const std::string& path) = 0;
};

struct LaunchResult {
    bool started = false;
    int exitCode = 99;  // 99 when the program could not be started
    bool timedOut = false;  // LaunchAndWait ended the child at its time limit
    bool stopped = false;   // LaunchAndWait ended the child because a stop was asked for
};

// Exit code when the program could not be started.
inline constexpr int kNotStartedExitCode = 99;

// Finds a program by its bare name; the full path, or nothing with the reason in *why.
std::optional<std::string> FindProgram(const std::string& name, const std::string& stationFolder,
                                       std::string* why = nullptr);

// The launch step:
//   1. logs "ExecuteFile : " + program, "ParamString : " + the joined arguments,
//      "StartInString : " + the start folder, and "Start " + startName;
//   2. starts the program; while it runs, shows "Running " + program and pumps the window;
//   3. a start that fails shows and logs "Error starting " + program + "!" and gives 99.
// The caller logs its own " terminated" and exit-code lines.
LaunchResult LaunchStep(const std::string& program, const LaunchArguments& arguments,
                        const std::string& startFolder, const std::string& startName, LaunchHost& host);

// The launch step's start alone: finds the program and starts it as the launch step does
// (argument vector, start folder, output appended to the log, input /dev/null, no
// ORVI_INPUT_SCRIPT). False, with the reason in *why, when it cannot be started.
bool StartLaunchedProgram(const std::string& program, const LaunchArguments& arguments,
                          const std::string& startFolder, os::Process& child, std::string* why);

// How long the scheduler lets a child run, and what ends the wait for it early. A child past
// its limit, or running when a stop is asked for, is ended in order: SIGTERM, then SIGKILL when
// it has not ended within the grace time.
struct ChildLimits {
    double limitMs = -1.0;                // clock milliseconds; below 0: no limit
    std::function<bool()> stopRequested;  // polled while the child runs; none: never
    double graceMs = 60000.0;             // clock milliseconds between SIGTERM and SIGKILL
};

// The environment entry that names the launcher of a program the scheduler started (its
// os::OwnProcessIdentity()). Inherited by what the program starts in turn, it outlives a killed
// scheduler: a program whose launcher no longer runs was left by it.
inline constexpr char kLauncherVariable[] = "ORVI_LAUNCHED_BY";

// The scheduler's start: the program started as the launch step starts it, its environment
// naming this process in kLauncherVariable, then waited for with the caller blocked (no window
// events), without a time-out unless the limits give one. Logs nothing but the reason a start
// failed. 99 when it could not be started; a child ended by a signal gives 128 + signal.
LaunchResult LaunchAndWait(const std::string& program, const LaunchArguments& arguments,
                           const std::string& startFolder, const ChildLimits& limits = {});

// Opens a document with the desktop's program, not waited for; false when nothing could start.
bool OpenWithDesktop(const std::string& path, const std::string& startFolder);

}  // namespace station
