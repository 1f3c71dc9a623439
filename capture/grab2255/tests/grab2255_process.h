#pragma once
// grab2255 run as a child process in a station folder made by code, with the simulated 2255.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/station/station_maker.h"

namespace grab2255_test {

namespace fs = std::filesystem;

inline std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

struct ChildRun {
    int exitCode = -1;
    std::string output;
};

// A station in a fresh temporary folder: cameras 101..104, N frames per FF file.
struct TestStation {
    fs::path root;
    explicit TestStation(const std::string& name, int framesPerFF = 32) {
        root = fs::temp_directory_path() / (name + "_" + std::to_string(getpid()));
        fs::remove_all(root);
        station::StationSpec spec;
        spec.folder = root.string();
        spec.programsFrom = ORVI_BIN_DIR;
        spec.framesPerFF = framesPerFF;
        std::string error;
        made = station::MakeStation(spec, &error);
        problem = error;
    }
    ~TestStation() {
        if (!std::getenv("ORVI_KEEP_TEST_FOLDERS")) fs::remove_all(root);
    }
    std::string Program() const { return (root / "bin" / "grab2255").string(); }
    std::string Base() const { return root.string() + "/"; }

    // Runs grab2255 with the arguments, the settings added to the environment and the given
    // bytes piped into its standard input (then closed); ended after limitSeconds.
    // With stopSignal set, that signal is sent once the output holds stopWhen.
    ChildRun Start(const std::vector<std::string>& args, const std::map<std::string, std::string>& env,
              const std::string& input = "", double limitSeconds = 60.0, int stopSignal = 0,
              const std::string& stopWhen = "") const {
        int in[2];
        if (pipe(in) != 0) return {};
        const std::string outPath = (root / "output.txt").string();
        pid_t pid = fork();
        if (pid == 0) {
            dup2(in[0], 0);
            close(in[0]);
            close(in[1]);
            int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            dup2(out, 1);
            dup2(out, 2);
            setenv("ORVI_GRABBER", "simulated", 1);
            setenv("QT_QPA_PLATFORM", "offscreen", 1);
            setenv("ORVI_FATAL_PAUSE_SCALE", "0", 1);
            unsetenv("ORVI_INPUT_SCRIPT");
            for (const auto& [key, value] : env) setenv(key.c_str(), value.c_str(), 1);
            std::vector<std::string> words{Program()};
            words.insert(words.end(), args.begin(), args.end());
            std::vector<char*> argv;
            for (auto& w : words) argv.push_back(w.data());
            argv.push_back(nullptr);
            execv(argv[0], argv.data());
            _exit(127);
        }
        close(in[0]);
        if (!input.empty() && write(in[1], input.data(), input.size()) < 0) {
        }
        close(in[1]);
        ChildRun run;
        auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(limitSeconds);
        int status = 0;
        for (;;) {
            pid_t done = waitpid(pid, &status, WNOHANG);
            if (done == pid) break;
            if (stopSignal != 0 && ReadAll(outPath).find(stopWhen) != std::string::npos) {
                kill(pid, stopSignal);
                stopSignal = 0;
            }
            if (std::chrono::steady_clock::now() > end) {
                kill(pid, SIGKILL);
                waitpid(pid, &status, 0);
                run.output = ReadAll(outPath);
                return run;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        run.output = ReadAll(outPath);
        return run;
    }

    bool made = false;
    std::string problem;
};

}  // namespace grab2255_test
