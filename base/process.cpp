/*
 * Starts a child process from an argument vector. All strings are built before fork, and the child
 * only rewires its streams, closes descriptors, changes folder and calls execve. A close-on-exec
 * pipe reports the result: when exec succeeds the pipe closes and the parent reads end of file;
 * when a step fails the child writes its errno. The parent then may lower the child's priority.
 * Poll, Wait, Kill and Terminate reap the child with waitpid and keep its decoded exit code in
 * exitCode_, because a child can be reaped only once.
 */
#include "base/process.h"

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

#include "base/clock.h"
#include "base/env_number.h"
#include "base/events.h"

namespace os {
namespace {

int DecodeStatus(int status) {
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    // A child ended by a signal gives 128 plus the signal number, for example 137 for SIGKILL (9).
    // Any other status gives -1.
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return -1;
}

// Between fork and exec only async-signal-safe calls: a failure writes errno to the pipe.
[[noreturn]] void ChildFail(int pipeFd) {
    // errno is saved first so that the write cannot change the code that is reported.
    int code = errno;
    ssize_t ignored = write(pipeFd, &code, sizeof code);
    (void)ignored;
    // _exit skips atexit handlers and does not flush stdio buffers copied from the parent.
    _exit(127);
}

void OpenStream(int target, const char* path, int flags, int pipeFd) {
    int fd = open(path, flags, 0644);
    if (fd < 0) ChildFail(pipeFd);
    // When open already returned the target number, no dup2 is needed, and closing fd would close
    // the stream itself.
    if (fd != target) {
        if (dup2(fd, target) < 0) ChildFail(pipeFd);
        close(fd);
    }
}

// The child's environment: ours with the options' changes, built before fork (no allocation
// may happen between fork and exec).
std::vector<std::string> ChildEnvironment(const ProcessOptions& options) {
    std::vector<std::string> result;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        std::string text = *entry;
        std::string name = text.substr(0, text.find('='));
        bool changed = false;
        // Any change naming the variable drops the inherited entry, whether the change sets the
        // variable or removes it.
        for (const auto& change : options.environment) changed = changed || change.first == name;
        if (!changed) result.push_back(text);
    }
    for (const auto& change : options.environment) {
        // A change with no value only removes the variable.
        if (change.second) result.push_back(change.first + "=" + *change.second);
    }
    // A clock that is offset or sped up passes on where it stands now, so that the child's clock
    // agrees with ours (unless the caller set the child's clock itself).
    if (ClockAdjusted()) {
        // A variable the caller set in options is left alone. Otherwise any inherited entry is
        // replaced, so the name appears only once.
        auto set = [&](const std::string& name, const std::string& value) {
            for (const auto& change : options.environment) {
                if (change.first == name) return;
            }
            auto old = std::find_if(result.begin(), result.end(),
                                    [&](const std::string& e) { return e.rfind(name + "=", 0) == 0; });
            if (old != result.end()) result.erase(old);
            result.push_back(name + "=" + value);
        };
        char text[64];
        std::snprintf(text, sizeof text, "%.6f", CurrentClockOffsetSeconds());
        set("ORVI_CLOCK_OFFSET_S", text);
        // "%.17g" prints enough digits for the double to read back unchanged.
        std::snprintf(text, sizeof text, "%.17g", ClockSpeed());
        set("ORVI_CLOCK_SPEED", text);
    }
    return result;
}

}  // namespace

// The destructor never kills the child. Poll only reaps a child that has already ended, so it is
// not left as a zombie.
Process::~Process() {
    // A child still running stays running (a detector outlives nothing of ours); reap if done.
    if (pid_ > 0 && !exitCode_) Poll();
}

// The moved-from object gets pid -1, so its destructor and calls do nothing.
Process::Process(Process&& other) noexcept
    : pid_(std::exchange(other.pid_, -1)), exitCode_(std::exchange(other.exitCode_, std::nullopt)) {}

Process& Process::operator=(Process&& other) noexcept {
    if (this != &other) {
        pid_ = std::exchange(other.pid_, -1);
        exitCode_ = std::exchange(other.exitCode_, std::nullopt);
    }
    return *this;
}

bool Process::Start(const std::string& program, const std::vector<std::string>& arguments,
                    const ProcessOptions& options, std::string* error) {
    std::vector<std::string> words;
    words.push_back(program);
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    // argv and envp point into words and environment, which must stay alive until execve. execve
    // takes argv[0] as the path, so program is not searched for in PATH.
    for (auto& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    std::vector<std::string> environment = ChildEnvironment(options);
    std::vector<char*> envp;
    for (auto& e : environment) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string out = options.stdoutPath.empty() ? "/dev/null" : options.stdoutPath;
    std::string err = options.stderrPath.empty() ? "/dev/null" : options.stderrPath;
    // Given files are created when missing and appended to. /dev/null is only opened for writing.
    int outFlags = O_WRONLY | (options.stdoutPath.empty() ? 0 : O_CREAT | O_APPEND);
    int errFlags = O_WRONLY | (options.stderrPath.empty() ? 0 : O_CREAT | O_APPEND);

    int report[2];
    // O_CLOEXEC lets a successful exec close the child's write end, which is how the parent tells
    // success from failure.
    if (pipe2(report, O_CLOEXEC) != 0) {
        if (error) *error = std::string("no pipe: ") + std::strerror(errno);
        return false;
    }
    pid_t pid = fork();
    if (pid < 0) {
        if (error) *error = std::string("no process: ") + std::strerror(errno);
        close(report[0]);
        close(report[1]);
        return false;
    }
    if (pid == 0) {
        int fd = report[1];
        // If the pipe got descriptor 0, 1 or 2, the dup2 calls below would overwrite it, so it is
        // moved to 3 or above first.
        if (fd < 3) {  // keep the report pipe clear of the standard streams
            int moved = fcntl(fd, F_DUPFD_CLOEXEC, 3);
            if (moved < 0) ChildFail(fd);
            fd = moved;
        }
        if (options.stdinFd >= 0) {
            if (options.stdinFd != 0 && dup2(options.stdinFd, 0) < 0) ChildFail(fd);
        } else {
            OpenStream(0, "/dev/null", O_RDONLY, fd);
        }
        OpenStream(1, out.c_str(), outFlags, fd);
        OpenStream(2, err.c_str(), errFlags, fd);
        // Close every other descriptor except the report pipe (closed by exec itself).
        if (fd > 3) syscall(SYS_close_range, 3u, static_cast<unsigned>(fd - 1), 0u);
        syscall(SYS_close_range, static_cast<unsigned>(fd + 1), ~0u, 0u);
        // Idle priority is given by the parent once the program runs (below): a child made idle
        // before its exec would, on a busy machine, not reach the exec for seconds, and the
        // parent waits for the exec.
        if (!options.workingFolder.empty() && chdir(options.workingFolder.c_str()) != 0) ChildFail(fd);
        sigset_t none;
        sigemptyset(&none);
        // The signal mask survives exec, so signals blocked in the parent are unblocked for the
        // program.
        sigprocmask(SIG_SETMASK, &none, nullptr);
        execve(argv[0], argv.data(), envp.data());
        ChildFail(fd);
    }
    // The parent must close its own write end, or the read below would never see end of file.
    close(report[1]);
    int code = 0;
    ssize_t got;
    do {
        got = read(report[0], &code, sizeof code);
    } while (got < 0 && errno == EINTR);
    close(report[0]);
    // Any bytes read mean a child step failed and sent its errno. The child has exited with 127,
    // so it is reaped here.
    if (got > 0) {
        int status = 0;
        waitpid(pid, &status, 0);
        if (error) *error = program + ": " + std::strerror(code);
        return false;
    }
    // ORVI_IDLE_PRIORITY defaults to 1 when unset, and only an explicit 0 keeps normal priority.
    if (options.idlePriority && EnvInteger("ORVI_IDLE_PRIORITY").value_or(1) != 0) {
        setpriority(PRIO_PROCESS, pid, 19);
        sched_param param{};
        sched_setscheduler(pid, SCHED_IDLE, &param);
    }
    pid_ = pid;
    // Clears the exit code of a child this object ran before.
    exitCode_.reset();
    return true;
}

std::optional<int> Process::Poll() {
    // A cached exit code is returned without another waitpid.
    if (pid_ <= 0 || exitCode_) return exitCode_;
    int status = 0;
    pid_t done = waitpid(pid_, &status, WNOHANG);
    if (done == pid_) exitCode_ = DecodeStatus(status);
    return exitCode_;
}

std::optional<int> Process::Wait(double timeoutMs) {
    if (pid_ <= 0 || exitCode_) return exitCode_;
    // A negative time-out blocks in waitpid until the child ends, retrying after signal
    // interruptions.
    if (timeoutMs < 0.0) {
        int status = 0;
        pid_t done;
        do {
            done = waitpid(pid_, &status, 0);
        } while (done < 0 && errno == EINTR);
        if (done == pid_) exitCode_ = DecodeStatus(status);
        return exitCode_;
    }
    double start = ClockSeconds();
    // Poll runs at least once. A time-out of 0 checks once and returns, and a time-out of 2 ms
    // sleeps 2 ms rather than 5.
    while (!Poll()) {
        if ((ClockSeconds() - start) * 1000.0 >= timeoutMs) break;
        SleepMs(std::min(5.0, timeoutMs));
    }
    return exitCode_;
}

void Process::Kill() {
    if (pid_ <= 0 || exitCode_) return;
    kill(pid_, SIGKILL);
    Wait(kInfinite);
}

bool Process::Terminate(double graceMs, double killWaitMs) {
    if (pid_ <= 0 || exitCode_) return true;
    kill(pid_, SIGTERM);
    // Wait returns the exit code when the child ended within graceMs, so there is no SIGKILL then.
    if (Wait(graceMs)) return true;
    kill(pid_, SIGKILL);
    return Wait(killWaitMs).has_value();
}

int RunAndWait(const std::string& program, const std::vector<std::string>& arguments,
               const ProcessOptions& options) {
    Process p;
    if (!p.Start(program, arguments, options)) return -1;
    // -1 also comes back when the child could not be reaped.
    return p.Wait(kInfinite).value_or(-1);
}

}  // namespace os
