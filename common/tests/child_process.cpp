/*
 * Starts a program with posix_spawn, without a shell. Its environment is the caller's own, merged
 * with the requested changes. Its stdin comes from a pipe fed by a separate thread, from a file,
 * or from /dev/null. Stdout and stderr share one pipe, which is read until end of file. The child
 * is then waited for, and its exit code is recorded only if it exited normally. The order of
 * closing matters: the parent drops its write end before reading so that the read ends when the
 * child does.
 */
#include "child_process.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <thread>

// The process environment as a null-terminated array of "name=value" strings.
extern char** environ;

namespace testing_support {

ChildResult RunChild(const std::vector<std::string>& argv, const ChildOptions& options) {
    // A child that ends without reading all its input must fail the write, not end the test.
    std::signal(SIGPIPE, SIG_IGN);
    // The current environment as a sorted map, so that the changes can replace or remove names
    // before envp is built from it.
    std::map<std::string, std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
        const char* eq = std::strchr(*e, '=');
        if (eq != nullptr) env[std::string(*e, static_cast<size_t>(eq - *e))] = eq + 1;
    }
    for (const auto& [name, value] : options.env) {
        if (value) env[name] = *value;
        else env.erase(name);
    }
    std::vector<std::string> envText;
    for (const auto& [name, value] : env) envText.push_back(name + "=" + value);
    std::vector<char*> envp, args;
    for (std::string& s : envText) envp.push_back(s.data());
    envp.push_back(nullptr);
    // posix_spawn takes non-const char pointers. These copies, and envText, must outlive the spawn
    // call because the pointers point into them.
    std::vector<std::string> argCopy = argv;
    for (std::string& s : argCopy) args.push_back(s.data());
    args.push_back(nullptr);

    int outPipe[2], inPipe[2] = {-1, -1};
    // A pipe failure returns a default result: exit code -1 and no output.
    if (pipe2(outPipe, O_CLOEXEC) != 0) return {};
    if (options.input && pipe2(inPipe, O_CLOEXEC) != 0) return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (options.input) posix_spawn_file_actions_adddup2(&actions, inPipe[0], 0);
    else posix_spawn_file_actions_addopen(
        &actions, 0, options.inputFile.empty() ? "/dev/null" : options.inputFile.c_str(), O_RDONLY, 0);
    // Both output streams go into the same pipe, so the captured output keeps their interleaving.
    posix_spawn_file_actions_adddup2(&actions, outPipe[1], 1);
    posix_spawn_file_actions_adddup2(&actions, outPipe[1], 2);
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // Without this close the parent would hold a writer itself, and the read loop below would
    // never see end of file. O_CLOEXEC keeps the child's unneeded pipe ends from surviving exec.
    close(outPipe[1]);
    if (options.input) close(inPipe[0]);
    ChildResult result;
    if (spawned != 0) {
        close(outPipe[0]);
        if (options.input) close(inPipe[1]);
        result.output = "cannot start " + argv[0] + ": " + std::strerror(spawned);
        return result;
    }
    // Feed stdin from its own thread so that a child that writes much first cannot deadlock.
    std::thread feeder;
    if (options.input) {
        // Writes the whole text, stopping early on an error such as a broken pipe. SIGPIPE is
        // ignored above, so that shows up as a failed write. The write end is closed afterwards
        // unless it must stay open.
        feeder = std::thread([fd = inPipe[1], text = *options.input, hold = options.holdInputOpen] {
            size_t done = 0;
            while (done < text.size()) {
                ssize_t n = write(fd, text.data() + done, text.size() - done);
                if (n <= 0) break;
                done += static_cast<size_t>(n);
            }
            if (!hold) close(fd);
        });
    }
    char buffer[4096];
    ssize_t n;
    while ((n = read(outPipe[0], buffer, sizeof buffer)) > 0) result.output.append(buffer, n);
    close(outPipe[0]);
    // Joined only after the child's output is drained, so a feeder blocked on a full pipe cannot
    // stall the reading.
    if (feeder.joinable()) feeder.join();
    int status = 0;
    waitpid(pid, &status, 0);
    // With holdInputOpen, the child never saw end of file on stdin. The write end is closed only
    // once the child is gone.
    if (options.input && options.holdInputOpen) close(inPipe[1]);
    // A child ended by a signal leaves exitCode at -1.
    if (WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
    return result;
}

}  // namespace testing_support
