/*
 * Reads keys and prompt answers from a descriptor that may be a terminal or a pipe, and writes
 * flushed text to standard output. ConsoleKeys puts a terminal into non-canonical, no-echo mode
 * with VMIN and VTIME zero so reads return at once, and its destructor restores the saved mode.
 * Its waits use poll with time-outs converted from clock milliseconds. PromptLine reads a line
 * itself and turns to the asker registered by SetPromptAsker only when there is no terminal and
 * nothing was waiting.
 */
#include "base/console.h"

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>

#include "base/clock.h"

namespace os {

ConsoleKeys::ConsoleKeys(int fd) : fd_(fd) {
    terminal_ = isatty(fd) != 0;
    if (!terminal_) return;
    // The saved mode sits on the heap behind a void pointer and is kept only when tcgetattr
    // succeeds, so otherwise the destructor restores nothing.
    auto* saved = new termios{};
    if (tcgetattr(fd, saved) != 0) {
        delete saved;
        return;
    }
    termios raw = *saved;
    raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
    raw.c_iflag &= ~static_cast<tcflag_t>(IXON);  // let CTRL-S/CTRL-Q through as keys too
    raw.c_cc[VMIN] = 0;
    raw.c_cc[VTIME] = 0;
    tcsetattr(fd, TCSANOW, &raw);
    savedMode_ = saved;
}

ConsoleKeys::~ConsoleKeys() {
    if (savedMode_ != nullptr) {
        auto* saved = static_cast<termios*>(savedMode_);
        tcsetattr(fd_, TCSANOW, saved);
        delete saved;
    }
}

std::optional<int> ConsoleKeys::ReadKey() { return WaitKey(0.0); }

std::optional<int> ConsoleKeys::WaitKey(double timeoutMs) {
    if (ended_) return std::nullopt;
    double start = ClockSeconds();
    for (;;) {
        pollfd p{fd_, POLLIN, 0};
        double left = timeoutMs - (ClockSeconds() - start) * 1000.0;
        // Remaining clock time is recomputed on each pass, converted to real milliseconds and
        // rounded up by one so poll never returns early; a time-out of zero or less polls without
        // waiting.
        int waitMs = left <= 0.0 ? 0
                                 : static_cast<int>(RealDuration(left).count() / 1000000 + 1);
        int ready = poll(&p, 1, waitMs);
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) return std::nullopt;
        unsigned char c = 0;
        ssize_t got = read(fd_, &c, 1);
        if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (got <= 0) {
            // In this mode a terminal's read may also return nothing, so only a pipe's end marks
            // the keys as ended.
            if (!terminal_) ended_ = true;
            return std::nullopt;
        }
        // CR LF is one ENTER.
        if (c == '\n' && lastWasCR_) {
            lastWasCR_ = false;
            continue;
        }
        lastWasCR_ = (c == '\r');
        if (c == '\n' || c == '\r') return kKeyEnter;
        return static_cast<int>(c);
    }
}

namespace {

std::atomic<PromptAsker> promptAsker{nullptr};

// One line from the descriptor: from a terminal as typed, else only what is waiting.
std::optional<std::string> ReadPromptLine(int fd, bool terminal) {
    std::string line;
    for (;;) {
        if (!terminal) {
            pollfd p{fd, POLLIN, 0};
            // Without a terminal, only bytes already waiting are taken; a last line with no LF is
            // still returned, and nothing read gives no answer.
            if (poll(&p, 1, 0) <= 0) return line.empty() ? std::nullopt : std::optional(line);
        }
        char c = 0;
        ssize_t got = read(fd, &c, 1);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return line.empty() ? std::nullopt : std::optional(line);
        if (c == '\n') return line;
        if (terminal && (c == 127 || c == 8)) {  // a terminal that leaves erasing to us
            if (!line.empty()) line.pop_back();
            continue;
        }
        // A line longer than any answer is cut, not kept growing (the rest up to its end is read
        // and dropped).
        if (c != '\r' && line.size() < kPromptLineLimit) line.push_back(c);
    }
}

}  // namespace

std::optional<std::string> PromptLine(const std::string& prompt, int fd) {
    ConsoleWrite(prompt);
    const bool terminal = isatty(fd) != 0;
    std::optional<std::string> line = ReadPromptLine(fd, terminal);
    // An empty line is an answer, so the asker is skipped for it.
    if (line || terminal) return line;
    const PromptAsker asker = promptAsker.load();
    if (asker == nullptr) return std::nullopt;
    line = asker(prompt);
    if (line) {
        if (line->size() > kPromptLineLimit) line->resize(kPromptLineLimit);
        ConsoleWrite(*line + "\n");
    }
    return line;
}

void SetPromptAsker(PromptAsker asker) { promptAsker.store(asker); }

void ConsoleWrite(const std::string& text) {
    std::fputs(text.c_str(), stdout);
    std::fflush(stdout);
}

void SetConsoleTitle(const std::string& title) {
    if (isatty(STDOUT_FILENO) == 0) return;
    ConsoleWrite("\033]0;" + title + "\007");
}

}  // namespace os
