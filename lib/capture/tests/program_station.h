#pragma once
// What the capture programs' tests share: a station folder in a fresh temporary folder, the
// program run in it as a child process on simulated grabbers, and the session folders and files
// it leaves.
#include <fcntl.h>
#include <sys/stat.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "lib/capture/station_links.h"
#include "base/clock.h"
#include "tests/support/station/station_maker.h"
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

// The nine header words of an FF file (version, rows, cols, frames, first frame, camera,
// decimation, interleave, frame rate x 1000); zeros when it cannot be read.
inline std::array<int32_t, 9> FFHeader(const fs::path& file) {
    std::array<int32_t, 9> words{};
    std::ifstream in(file, std::ios::binary);
    in.read(reinterpret_cast<char*>(words.data()), sizeof words);
    if (!in) words.fill(0);
    return words;
}

// How many times the text holds the piece.
inline int CountOf(const std::string& text, const std::string& piece) {
    int n = 0;
    for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + piece.size())) ++n;
    return n;
}

// The channel numbers of the lines " Channel %2d number of dropped frames = %5li equivalent to
// %9.2lf drop/min", in their order (console or log).
inline std::vector<int> DroppedLineChannels(const std::string& text) {
    static const std::regex line(" Channel +(-?\\d+) number of dropped frames = +\\d+ equivalent to +[\\d.]+ drop/min\r?\n");
    std::vector<int> channels;
    for (auto m = std::sregex_iterator(text.begin(), text.end(), line); m != std::sregex_iterator(); ++m)
        channels.push_back(std::stoi((*m)[1]));
    return channels;
}

// A console text as the capture log holds it (lines end with CR LF).
inline std::string LogForm(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

// A line a program must print: on the console, and with `logged` in its capture log too.
struct RequiredLine {
    const char* text;
    bool logged;
};

// Expects every line in the console output (and in the log where it is logged).
inline void ExpectLines(const std::string& console, const std::string& log, const std::vector<RequiredLine>& lines) {
    for (const RequiredLine& line : lines) {
        EXPECT_NE(console.find(line.text), std::string::npos) << "console: [" << line.text << "]";
        if (line.logged) {
            EXPECT_NE(log.find(LogForm(line.text)), std::string::npos) << "log: [" << line.text << "]";
        }
    }
}

// Seconds from now to the next evening crossing of the sun elevation at the site that is at least
// `after` seconds away, as a capture program started then plans it (on the crossing's UT date):
// a clock offset of this less a margin puts a program's start shortly before dusk.
inline double SecondsToEvening(double elevationDeg, double latitudeDeg, double longitudeWestDeg, double after) {
    const double radians = 3.141592654 / 180.0;
    const double now = capture::JulianDate(os::SystemTimeUTC());
    for (int day = 0; day < 3; ++day) {
        double evening = 0.0, morning = 0.0;
        capture::SunCrossings(capture::CalendarDate(now + day), elevationDeg, latitudeDeg * radians,
                              longitudeWestDeg * radians, &evening, &morning);
        if ((evening - now) * 86400.0 > after) return (evening - now) * 86400.0;
    }
    return 0.0;
}

// Keys to type once the program's output (or anything the test looks at) shows it is ready.
struct KeyStep {
    std::function<bool(const std::string& output)> ready;
    std::string keys;
};

// A station folder in a fresh temporary folder, made by Make (`made`, or the `problem` why not).
struct ProgramStation {
    test_support::TempFolder temp;
    fs::path root;
    bool made = false;
    std::string problem;

    ProgramStation() : root(temp.Path()) {}
    explicit ProgramStation(const std::string& name) : temp(name), root(temp.Path()) {}

    // Makes the station's folders and files in the temporary folder, with the build's programs.
    void Make(station_maker::StationSpec spec) {
        spec.folder = root.string();
        spec.programsFrom = ORVI_BIN_DIR;
        made = station_maker::MakeStation(spec, &problem);
    }
    void Make(station_maker::GrabberStationSpec spec) {
        spec.folder = root.string();
        spec.programsFrom = ORVI_BIN_DIR;
        made = station_maker::MakeGrabberStation(spec, &problem);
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

    // Runs bin/<program> (as Run) with its standard input on a key pipe: each step's keys are
    // typed once its condition holds (the steps in order; a child that ends leaves the rest).
    ChildRun RunTyping(const std::string& program, const std::vector<std::string>& args,
                       const std::map<std::string, std::string>& env, const std::vector<KeyStep>& steps,
                       double limitSeconds = 600.0) const;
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

inline ChildRun ProgramStation::RunTyping(const std::string& program, const std::vector<std::string>& args,
                                          const std::map<std::string, std::string>& env,
                                          const std::vector<KeyStep>& steps, double limitSeconds) const {
    KeyPipe keys(root / "keys.fifo");
    test_support::ChildOptions options = Options(env, "", limitSeconds);
    options.input.reset();
    options.inputFile = keys.Path();
    test_support::Child child;
    if (!keys.Ready() || !child.Start(Argv(program, args), options)) {
        ChildRun failed;
        failed.output = "not started: " + child.OutputSoFar();
        return failed;
    }
    for (const KeyStep& step : steps) {
        bool ended = false;
        test_support::WaitUntil([&] {
            ended = child.Wait(0.0).has_value();
            return ended || step.ready(child.OutputSoFar());
        }, limitSeconds);
        if (ended) break;
        keys.Type(step.keys);
    }
    if (auto run = child.Wait(limitSeconds)) return *run;
    return child.Kill();
}

}  // namespace capture_test
