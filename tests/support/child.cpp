/*
 * Runs a real program as a child process for tests, with one pipe carrying its stdout and stderr
 * together and, optionally, one feeding its stdin. Start builds the environment and argument
 * pointers before the fork, prefills the input pipe, forks, and in the child redirects the
 * descriptors and execs. A close-on-exec pipe carries errno back when exec fails. Once started, a
 * reader thread appends output under the state's lock and a feeder thread writes the rest of the
 * input. Wait and Kill both end in Finish, which joins the threads, stores the result and clears
 * the pid, so later calls return that stored result.
 */
#include "tests/support/child.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <mutex>
#include <thread>

extern char** environ;

namespace test_support {

struct Child::State {
    // -1 while no child runs; Finish sets it back, which makes the destructor and Signal do
    // nothing.
    pid_t pid = -1;
    // Set only by Finish; once set, Wait and Kill return it unchanged.
    std::optional<ChildResult> result;
    // Guards output between the reader thread and OutputSoFar or Finish.
    mutable std::mutex lock;
    std::string output;
    // Set by Finish, so the reader stops at its first idle poll instead of waiting for end of
    // file.
    std::atomic<bool> ended{false};
    std::thread reader, feeder;
    int inWrite = -1;
    // When true, the feeder leaves the input pipe open after writing, and only Finish closes it.
    bool holdInput = false;

    // Collects the child's output until end of file; once the child has ended, only what is
    // already in the pipe (a grandchild may hold the pipe open for much longer).
    void Read(int fd) {
        char buffer[4096];
        for (;;) {
            pollfd p{fd, POLLIN, 0};
            // The 20 ms timeout lets the reader notice `ended`; data still readable after the end
            // keeps being read.
            int ready = poll(&p, 1, 20);
            if (ready < 0 && errno == EINTR) continue;
            if (ready <= 0) {
                if (ended) break;
                continue;
            }
            ssize_t n = read(fd, buffer, sizeof buffer);
            // End of file or a read error ends collection.
            if (n <= 0) break;
            std::lock_guard<std::mutex> guard(lock);
            output.append(buffer, static_cast<size_t>(n));
        }
        close(fd);
    }

    // `ended` is set before the joins; otherwise the reader could wait for an end of file that a
    // grandchild holding the pipe never gives.
    ChildResult Finish(int status, bool timedOut) {
        ended = true;
        if (reader.joinable()) reader.join();
        if (feeder.joinable()) feeder.join();
        if (inWrite >= 0) close(inWrite);
        inWrite = -1;
        ChildResult r;
        // exitCode stays -1 when the child was ended by a signal.
        if (WIFEXITED(status)) r.exitCode = WEXITSTATUS(status);
        if (WIFSIGNALED(status)) r.signal = WTERMSIG(status);
        r.timedOut = timedOut;
        std::lock_guard<std::mutex> guard(lock);
        r.output = output;
        result = r;
        pid = -1;
        return r;
    }
};

Child::Child() : state_(std::make_unique<State>()) {}

Child::~Child() {
    // Only a child that is still running is killed and reaped.
    if (state_->pid > 0) Kill();
}

pid_t Child::Id() const { return state_->pid; }

std::string Child::OutputSoFar() const {
    std::lock_guard<std::mutex> guard(state_->lock);
    return state_->output;
}

bool Child::Start(const std::vector<std::string>& argv, const ChildOptions& options) {
    State& s = *state_;
    // A child that ends without reading all its input must fail the write, not end the test.
    std::signal(SIGPIPE, SIG_IGN);
    std::map<std::string, std::string> env;
    if (!options.cleanEnvironment) {
        // Each entry is split at its first '='; entries without one are skipped.
        for (char** e = environ; *e != nullptr; ++e) {
            const char* eq = std::strchr(*e, '=');
            if (eq != nullptr) env[std::string(*e, static_cast<size_t>(eq - *e))] = eq + 1;
        }
    }
    // Changes are applied after the copy, so a nullopt removes even an inherited variable; with
    // cleanEnvironment only the set values remain.
    for (const auto& [name, value] : options.env) {
        if (value) env[name] = *value;
        else env.erase(name);
    }
    // Everything the child needs is made before the fork: after it, only plain system calls.
    std::vector<std::string> envText;
    // The map orders the child's environment by name.
    for (const auto& [name, value] : env) envText.push_back(name + "=" + value);
    std::vector<char*> envp, args;
    // The char pointers point into envText and argCopy, which stay unchanged until exec.
    for (std::string& e : envText) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<std::string> argCopy = argv;
    for (std::string& a : argCopy) args.push_back(a.data());
    args.push_back(nullptr);
    // inputFile is used only when no input bytes are given.
    const std::string inputPath = options.inputFile.empty() ? "/dev/null" : options.inputFile;

    int outPipe[2], inPipe[2] = {-1, -1};
    // An empty argument vector fails before any pipe is made.
    if (argv.empty() || pipe2(outPipe, O_CLOEXEC) != 0) return false;
    if (options.input && pipe2(inPipe, O_CLOEXEC) != 0) {
        close(outPipe[0]);
        close(outPipe[1]);
        return false;
    }
    // The input is in the pipe before the child starts, as far as the pipe holds it: a program
    // that asks only when an answer is already waiting (no terminal) must find it there.
    size_t prefilled = 0;
    // Non-blocking, so the prefill stops when the pipe is full instead of blocking before the
    // child exists to read it.
    if (options.input) {
        const int flags = fcntl(inPipe[1], F_GETFL);
        fcntl(inPipe[1], F_SETFL, flags | O_NONBLOCK);
        while (prefilled < options.input->size()) {
            ssize_t n = write(inPipe[1], options.input->data() + prefilled, options.input->size() - prefilled);
            if (n <= 0) break;
            prefilled += static_cast<size_t>(n);
        }
        // Blocking again for the feeder thread.
        fcntl(inPipe[1], F_SETFL, flags);
    }
    // Close-on-exec: a successful exec closes the child's end, so the parent reads end of file; a
    // failed one sends the 4-byte errno.
    int errorPipe[2];  // carries errno of a failed exec back to us
    if (pipe2(errorPipe, O_CLOEXEC) != 0) return false;

    pid_t pid = fork();
    if (pid == 0) {
        setpgid(0, 0);  // its own group, so that the time limit also ends what it started
        if (options.niceValue != 0) setpriority(PRIO_PROCESS, 0, options.niceValue);
        int in = options.input ? inPipe[0] : open(inputPath.c_str(), O_RDONLY);
        if (in >= 0) dup2(in, 0);
        // stdout and stderr share the pipe. dup2 leaves descriptors 0, 1 and 2 without
        // close-on-exec, so they survive exec while the originals close.
        dup2(outPipe[1], 1);
        dup2(outPipe[1], 2);
        if (!options.workingFolder.empty() && chdir(options.workingFolder.c_str()) != 0) {
            int e = errno;
            (void)!write(errorPipe[1], &e, sizeof e);
            _exit(127);
        }
        // argv[0] is used as the path itself; execve does no PATH search.
        execve(args[0], args.data(), envp.data());
        int e = errno;
        (void)!write(errorPipe[1], &e, sizeof e);
        _exit(127);
    }
    // The parent closes its write ends so the reader sees end of file once the child and its
    // descendants close theirs.
    close(outPipe[1]);
    close(errorPipe[1]);
    if (options.input) close(inPipe[0]);
    if (pid < 0) {
        close(outPipe[0]);
        close(errorPipe[0]);
        if (options.input) close(inPipe[1]);
        s.output = "cannot start " + argv[0] + ": " + std::strerror(errno);
        return false;
    }
    int execError = 0;
    // Blocks until exec succeeds (0 bytes) or fails (errno bytes).
    ssize_t got = read(errorPipe[0], &execError, sizeof execError);
    close(errorPipe[0]);
    s.pid = pid;
    s.result.reset();
    s.ended = false;
    s.output.clear();
    // The threads hold a reference to the state; Finish joins them before the state can go.
    s.reader = std::thread([&s, fd = outPipe[0]] { s.Read(fd); });
    if (options.input) {
        s.inWrite = inPipe[1];
        s.holdInput = options.holdInputOpen;
        // Fed from its own thread so that a child that writes much first cannot deadlock.
        s.feeder = std::thread([&s, text = *options.input, prefilled] {
            size_t done = prefilled;
            while (done < text.size()) {
                ssize_t n = write(s.inWrite, text.data() + done, text.size() - done);
                if (n <= 0) break;
                done += static_cast<size_t>(n);
            }
            if (!s.holdInput) {
                close(s.inWrite);
                s.inWrite = -1;
            }
        });
    }
    // Exec failed: the child is reaped and finished, then its output and stored result are
    // replaced by the reason.
    if (got == static_cast<ssize_t>(sizeof execError)) {
        int status = 0;
        waitpid(pid, &status, 0);
        s.Finish(status, false);
        std::lock_guard<std::mutex> guard(s.lock);
        s.output = "cannot start " + argv[0] + ": " + std::strerror(execError);
        s.result->output = s.output;
        return false;
    }
    return true;
}

// Polls every 5 ms; seconds of 0 checks once. A child already finished returns its stored result.
std::optional<ChildResult> Child::Wait(double seconds) {
    State& s = *state_;
    if (s.result) return s.result;
    if (s.pid <= 0) return std::nullopt;
    using Clock = std::chrono::steady_clock;
    const Clock::time_point end =
        Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    for (;;) {
        int status = 0;
        pid_t done = waitpid(s.pid, &status, WNOHANG);
        if (done == s.pid) return s.Finish(status, false);
        if (Clock::now() >= end) return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

// Sent to the child's pid alone, not its process group.
void Child::Signal(int signal) {
    if (!state_->result && state_->pid > 0) kill(state_->pid, signal);
}

ChildResult Child::Kill() {
    State& s = *state_;
    if (s.result) return *s.result;
    if (s.pid <= 0) return {};
    // A negative pid reaches the whole group made by setpgid; the child is then signalled itself
    // and reaped, and the result is marked timedOut.
    kill(-s.pid, SIGKILL);
    kill(s.pid, SIGKILL);
    int status = 0;
    waitpid(s.pid, &status, 0);
    return s.Finish(status, true);
}

ChildResult RunChild(const std::vector<std::string>& argv, const ChildOptions& options) {
    Child child;
    if (!child.Start(argv, options)) {
        ChildResult failed;
        // A start failure gives exitCode -1 with the reason as output.
        failed.output = child.OutputSoFar();
        return failed;
    }
    if (auto result = child.Wait(options.limitSeconds)) return *result;
    return child.Kill();
}

std::string SuiteProgram(const std::string& name) {
#ifdef ORVI_BIN_DIR
    return std::string(ORVI_BIN_DIR) + "/" + name;
#else
    return name;
#endif
}

}  // namespace test_support
