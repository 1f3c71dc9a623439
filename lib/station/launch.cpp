/*
 * Finds and starts programs for the window programs and the scheduler. LaunchStep serves the
 * window: it logs the launch, opens documents instead of running them, and otherwise polls the
 * child while the host pumps events. LaunchAndWait serves the scheduler: it blocks, and ends an
 * overdue or stopped child with SIGTERM and then a kill after the grace time. Both start through
 * StartChild, which resolves the name with FindProgram, runs .bat files through /bin/sh, sends
 * output to the log file when its folder exists and passes the environment through
 * WithholdPasswords.
 */
#include "lib/station/launch.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <thread>

#include "lib/station/log.h"
#include "lib/station/secrets.h"
#include "base/clock.h"
#include "base/events.h"
#include "base/files.h"
#include "base/listing.h"
#include "base/process.h"
#include "base/running_programs.h"

namespace fs = std::filesystem;

namespace station {
namespace {

std::string LowerCase(std::string text) {
    // The cast to unsigned char keeps tolower defined for bytes above 127.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

bool EndsWithIgnoringCase(const std::string& text, const std::string& ending) {
    // Only the tail is lower-cased, so endings must be given in lower case: ".EXE" matches ".exe",
    // but an ending "EXE" never matches anything.
    return text.size() >= ending.size() && LowerCase(text.substr(text.size() - ending.size())) == ending;
}

bool Executable(const std::string& path) {
    std::error_code ec;
    // A folder or a file without execute permission fails; the error code keeps filesystem errors
    // from throwing.
    return fs::is_regular_file(path, ec) && access(path.c_str(), X_OK) == 0;
}

// Documents that open in a program of their own rather than run.
bool IsDocument(const std::string& name) {
    for (const char* ending : {".txt", ".bmp", ".jpg", ".jpeg", ".png", ".tif", ".tiff", ".avi", ".mp4", ".log"}) {
        if (EndsWithIgnoringCase(name, ending)) return true;
    }
    return false;
}

// The child's environment: no input script of ours, the one a test named for this program; never
// the station's passwords.
std::vector<std::pair<std::string, std::optional<std::string>>> ChildEnvironment(const std::string& program) {
    std::string bare = fs::path(program).filename().string();
    // "spotterbatch.exe" and "spotterbatch" both read ORVI_INPUT_SCRIPT_spotterbatch.
    if (EndsWithIgnoringCase(bare, ".exe")) bare.resize(bare.size() - 4);
    std::optional<std::string> script;
    // A variable that is set but empty counts as unset.
    if (const char* own = std::getenv(("ORVI_INPUT_SCRIPT_" + bare).c_str()); own != nullptr && *own != '\0') {
        script = own;
    }
    // The ORVI_INPUT_SCRIPT entry is always listed, holding nullopt when no per-program script is
    // set.
    std::vector<std::pair<std::string, std::optional<std::string>>> environment{{"ORVI_INPUT_SCRIPT", script}};
    WithholdPasswords(environment);
    return environment;
}

}  // namespace

LaunchArguments& LaunchArguments::Words(const std::string& text) {
    // joined_ keeps the text exactly as given while the vector gets its whitespace-separated
    // words: "1 8 " joins as "1 8 " and adds "1" and "8".
    joined_ += text;
    std::istringstream words(text);
    std::string word;
    while (words >> word) vector_.push_back(word);
    return *this;
}

LaunchArguments& LaunchArguments::Whole(const std::string& path) {
    joined_ += path;
    // An empty path adds no argument.
    if (!path.empty()) vector_.push_back(path);
    return *this;
}

std::optional<std::string> FindProgram(const std::string& name, const std::string& stationFolder, std::string* why) {
    std::string bare = name;
    if (bare.find('/') != std::string::npos || bare.find('\\') != std::string::npos) {
        if (why != nullptr) *why = "a program is named without a folder: " + name;
        return std::nullopt;
    }
    if (bare.empty()) {
        if (why != nullptr) *why = "no program named";
        return std::nullopt;
    }
    // ".exe" is dropped before the ".bat" check, so "run.bat.exe" is looked for as the script
    // "run.bat".
    if (EndsWithIgnoringCase(bare, ".exe")) bare.resize(bare.size() - 4);
    bool script = EndsWithIgnoringCase(bare, ".bat");
    auto usable = [&](const std::string& path) {
        std::error_code ec;
        // A script runs through /bin/sh and needs only to be a regular file; anything else must be
        // executable.
        return script ? fs::is_regular_file(path, ec) : Executable(path);
    };
    std::vector<std::string> folders;
    if (!stationFolder.empty()) folders.push_back(stationFolder);
    folders.push_back(os::ProgramFolder());
    // Scripts are not looked for on PATH.
    if (const char* path = std::getenv("PATH"); path != nullptr && !script) {
        std::string list = path;
        size_t start = 0;
        // PATH is split at ':' and empty entries are skipped, so "/usr/bin::/bin:" adds two
        // folders; the first usable candidate in search order wins.
        while (start <= list.size()) {
            size_t colon = list.find(':', start);
            std::string folder = list.substr(start, colon == std::string::npos ? std::string::npos : colon - start);
            if (!folder.empty()) folders.push_back(folder);
            if (colon == std::string::npos) break;
            start = colon + 1;
        }
    }
    for (const std::string& folder : folders) {
        std::string candidate = (fs::path(folder) / bare).string();
        if (usable(candidate)) return candidate;
    }
    if (why != nullptr) *why = "no program " + bare + " in the station folder, beside this program or on PATH";
    return std::nullopt;
}

LaunchResult LaunchStep(const std::string& program, const LaunchArguments& arguments,
                        const std::string& startFolder, const std::string& startName, LaunchHost& host) {
    WriteLogLine("ExecuteFile : " + program);
    WriteLogLine("ParamString : " + arguments.Joined());
    WriteLogLine("StartInString : " + startFolder);
    WriteLogLine("Start " + startName);
    LaunchResult result;
    // Each failure sets started false and exit code 99 and returns a copy of the result.
    auto failed = [&](const std::string& why) {
        std::string text = "Error starting " + program + "!";
        host.ShowStatus(text);
        WriteLogLine(text);
        if (!why.empty()) WriteLogLine(why);
        result.started = false;
        result.exitCode = kNotStartedExitCode;
        return result;
    };

    // Documents are handled before FindProgram, so a document may be named with a folder.
    if (IsDocument(program)) {
        std::string path = os::PathIgnoringCase(program);
        if (!os::FileExists(path)) return failed("no such file: " + program);
        result.started = true;
        if (EndsWithIgnoringCase(program, ".txt")) {
            host.ShowStatus("Running " + program);
            host.EditTextFile(path);
            result.exitCode = 0;
        } else {
            // An opener that cannot start logs only the error line; one that starts gives 0
            // without waiting.
            if (!OpenWithDesktop(path, startFolder)) return failed("");
            result.exitCode = 0;
        }
        return result;
    }

    std::string why;
    os::Process child;
    if (!StartLaunchedProgram(program, arguments, startFolder, child, &why)) return failed(why);
    result.started = true;
    // Each round checks for an exit first, then shows the status and lets the host pump; if
    // PumpAndPause throws, the exception leaves this function while the child runs on.
    for (;;) {
        if (std::optional<int> code = child.Poll()) {
            result.exitCode = *code;
            break;
        }
        host.ShowStatus("Running " + program);
        host.PumpAndPause();
    }
    return result;
}

namespace {

// markLauncher: the child's environment names this process as its launcher (kLauncherVariable).
bool StartChild(const std::string& program, const LaunchArguments& arguments, const std::string& startFolder,
                os::Process& child, std::string* why, bool markLauncher) {
    std::optional<std::string> path = FindProgram(program, startFolder, why);
    if (!path) return false;
    std::string executable = *path;
    std::vector<std::string> words = arguments.Vector();
    if (EndsWithIgnoringCase(executable, ".bat")) {
        // The script path goes first among the arguments: "run.bat" with "1 8" runs /bin/sh with
        // the found script path, "1" and "8".
        words.insert(words.begin(), executable);
        executable = "/bin/sh";
    }
    os::ProcessOptions options;
    options.workingFolder = startFolder;
    std::string log = LogFileName().empty() ? std::string() : os::PathIgnoringCase(LogFileName());
    // Output goes to the log only when a log name is set and its folder exists; a bare log name's
    // folder counts as ".".
    if (!log.empty() && os::FolderExists(fs::path(log).parent_path().empty() ? "." : fs::path(log).parent_path().string())) {
        options.stdoutPath = log;
        options.stderrPath = log;
    }
    options.environment = ChildEnvironment(program);
    if (markLauncher) options.environment.emplace_back(kLauncherVariable, os::OwnProcessIdentity());
    return child.Start(executable, words, options, why);
}

}  // namespace

bool StartLaunchedProgram(const std::string& program, const LaunchArguments& arguments,
                          const std::string& startFolder, os::Process& child, std::string* why) {
    return StartChild(program, arguments, startFolder, child, why, false);
}

LaunchResult LaunchAndWait(const std::string& program, const LaunchArguments& arguments,
                           const std::string& startFolder, const ChildLimits& limits) {
    LaunchResult result;
    os::Process child;
    std::string why;
    // The default result already holds started false and 99.
    if (!StartChild(program, arguments, startFolder, child, &why, true)) {
        WriteLogLine("Error starting " + program + "! " + why);
        return result;
    }
    result.started = true;
    // With no limit and no stop callback a single blocking wait is enough; if it yields no code
    // the exit code stays 99.
    if (limits.limitMs < 0.0 && !limits.stopRequested) {
        if (std::optional<int> code = child.Wait(os::kInfinite)) result.exitCode = *code;
        return result;
    }
    const double start = os::ClockSeconds();
    for (;;) {
        if (std::optional<int> code = child.Poll()) {
            result.exitCode = *code;
            return result;
        }
        result.stopped = limits.stopRequested && limits.stopRequested();
        // A stop is checked first, so a stop and a time-out in the same round report stopped only;
        // with limitMs 5000 the time-out comes once the clock has moved 5 s.
        result.timedOut = !result.stopped && limits.limitMs >= 0.0 &&
                          (os::ClockSeconds() - start) * 1000.0 >= limits.limitMs;
        if (result.stopped || result.timedOut) break;
        // Real time between polls: a sped-up clock must not turn the wait into a busy loop.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ::kill(child.Id(), SIGTERM);
    // The child gets graceMs to exit after SIGTERM; then it is killed and polled once, and with
    // still no code the result is 99.
    std::optional<int> code = child.Wait(limits.graceMs);
    if (!code) {
        child.Kill();
        code = child.Poll();
    }
    result.exitCode = code.value_or(kNotStartedExitCode);
    return result;
}

bool OpenWithDesktop(const std::string& path, const std::string& startFolder) {
    // With no station folder, xdg-open is looked for beside this program and then on PATH.
    std::optional<std::string> opener = FindProgram("xdg-open", "");
    if (!opener) return false;
    os::ProcessOptions options;
    options.workingFolder = startFolder;
    options.environment = {{"ORVI_INPUT_SCRIPT", std::nullopt}};
    WithholdPasswords(options.environment);
    os::Process child;
    return child.Start(*opener, {path}, options);
}

}  // namespace station
