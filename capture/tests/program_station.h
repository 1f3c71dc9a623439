#pragma once
// What the capture programs' tests share: a station folder in a fresh temporary folder, the
// program run in it as a child process on simulated grabbers, and the session folders and files
// it leaves.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tests/station/station_maker.h"
#include "tests/support/child.h"
#include "tests/support/files.h"
#include "tests/support/temp_folder.h"
#include "tests/support/wait.h"

namespace capture_test {

namespace fs = std::filesystem;

using ChildRun = test_support::ChildResult;
using test_support::ReadAll;

// The entries of a folder whose names start with the prefix, sorted by name (none when the folder
// does not exist).
inline std::vector<fs::path> Files(const fs::path& folder, const std::string& prefix) {
    std::vector<fs::path> found;
    if (folder.empty() || !fs::is_directory(folder)) return found;
    for (const auto& e : fs::directory_iterator(folder))
        if (e.path().filename().string().rfind(prefix, 0) == 0) found.push_back(e.path());
    std::sort(found.begin(), found.end());
    return found;
}

// Their names only.
inline std::vector<std::string> Names(const fs::path& folder, const std::string& prefix) {
    std::vector<std::string> names;
    for (const fs::path& f : Files(folder, prefix)) names.push_back(f.filename().string());
    return names;
}

// The one session folder in a CapturedFiles (or ArchivedFiles...) folder; empty when there is
// none or more than one.
inline fs::path OnlySession(const fs::path& folder) {
    std::vector<fs::path> sessions = Files(folder, "20");
    return sessions.size() == 1 ? sessions[0] : fs::path();
}

// A station folder in a fresh temporary folder, made by Make (`made`, or the `problem` why not).
struct ProgramStation {
    test_support::TempFolder temp;
    fs::path root;
    bool made = false;
    std::string problem;

    ProgramStation() : root(temp.Path()) {}
    explicit ProgramStation(const std::string& name) : temp(name), root(temp.Path()) {}

    // Makes the station's folders and files in the temporary folder, with the build's programs.
    void Make(station::StationSpec spec) {
        spec.folder = root.string();
        spec.programsFrom = ORVI_BIN_DIR;
        made = station::MakeStation(spec, &problem);
    }
    void Make(station::GrabberStationSpec spec) {
        spec.folder = root.string();
        spec.programsFrom = ORVI_BIN_DIR;
        made = station::MakeGrabberStation(spec, &problem);
    }

    std::string Base() const { return root.string() + "/"; }
    fs::path Bin() const { return root / "bin"; }
    // The one session folder of the night under ORVI/<kind>/.
    fs::path Session(const char* kind = "CapturedFiles") const { return OnlySession(root / "ORVI" / kind); }

    // How a program is run: on simulated grabbers, with offscreen windows, no pause before a
    // fatal exit and no input script; `env` adds settings or overrides these. Its standard
    // input gets `input` (then closed); it is ended after limitSeconds.
    static test_support::ChildOptions Options(const std::map<std::string, std::string>& env,
                                              const std::string& input, double limitSeconds) {
        test_support::ChildOptions options;
        options.input = input;
        options.env = {{"ORVI_GRABBER", "simulated"},
                       {"QT_QPA_PLATFORM", "offscreen"},
                       {"ORVI_FATAL_PAUSE_SCALE", "0"},
                       {"ORVI_INPUT_SCRIPT", std::nullopt}};
        for (const auto& [key, value] : env) options.env[key] = value;
        options.limitSeconds = limitSeconds;
        return options;
    }
    // bin/<program> and the arguments.
    std::vector<std::string> Argv(const std::string& program, const std::vector<std::string>& args) const {
        std::vector<std::string> argv{(Bin() / program).string()};
        argv.insert(argv.end(), args.begin(), args.end());
        return argv;
    }

    // Runs bin/<program> with the arguments (Options). With stopSignal set, that signal is sent
    // once the output holds stopWhen.
    ChildRun Run(const std::string& program, const std::vector<std::string>& args,
                 const std::map<std::string, std::string>& env = {}, const std::string& input = "",
                 double limitSeconds = 600.0, int stopSignal = 0, const std::string& stopWhen = "") const {
        const test_support::ChildOptions options = Options(env, input, limitSeconds);
        const std::vector<std::string> argv = Argv(program, args);
        if (stopSignal == 0) return test_support::RunChild(argv, options);
        test_support::Child child;
        if (!child.Start(argv, options)) {
            ChildRun failed;
            failed.output = child.OutputSoFar();
            return failed;
        }
        if (test_support::WaitUntil([&] {
                return child.OutputSoFar().find(stopWhen) != std::string::npos || child.Wait(0.0).has_value();
            }, limitSeconds))
            child.Signal(stopSignal);
        if (auto run = child.Wait(limitSeconds)) return *run;
        return child.Kill();
    }
};

// Keys typed into a running program when the test is ready for them: the program's standard
// input is a named pipe that the test holds open (ChildOptions::inputFile = Path()), so the
// program sees no end of input until the test lets go.
class KeyPipe {
public:
    explicit KeyPipe(const fs::path& path) : path_(path) {
        if (mkfifo(path_.c_str(), 0600) == 0) fd_ = open(path_.c_str(), O_RDWR | O_CLOEXEC);
    }
    ~KeyPipe() {
        if (fd_ >= 0) close(fd_);
    }
    KeyPipe(const KeyPipe&) = delete;
    KeyPipe& operator=(const KeyPipe&) = delete;

    bool Ready() const { return fd_ >= 0; }
    std::string Path() const { return path_.string(); }
    bool Type(const std::string& keys) const {
        return fd_ >= 0 && write(fd_, keys.data(), keys.size()) == static_cast<ssize_t>(keys.size());
    }

private:
    fs::path path_;
    int fd_ = -1;
};

}  // namespace capture_test
