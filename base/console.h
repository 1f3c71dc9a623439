#pragma once
// Console keys and prompts, from a terminal or from a pipe.
//
// On a terminal the keys are read one at a time without echo (CTRL-P arrives as 16); from a
// pipe they are the bytes written to it. ENTER is reported as 13 whether it arrived as CR or
// LF, as the original console did. A prompt needs an answer that is there: with no terminal
// and no line waiting it fails at once instead of waiting for a person who is not there.
#include <cstddef>
#include <optional>
#include <string>

namespace os {

constexpr int kKeyCtrlP = 16;
constexpr int kKeyEnter = 13;

class ConsoleKeys {
public:
    // Reads keys from the descriptor (0: standard input). A terminal is put into
    // key-at-a-time mode for the object's lifetime.
    explicit ConsoleKeys(int fd = 0);
    ~ConsoleKeys();
    ConsoleKeys(const ConsoleKeys&) = delete;
    ConsoleKeys& operator=(const ConsoleKeys&) = delete;

    // The next key if one is waiting; never blocks.
    std::optional<int> ReadKey();
    // Waits up to the clock time-out for a key.
    std::optional<int> WaitKey(double timeoutMs);
    // True once a pipe has ended (no key will ever come); a terminal never ends.
    bool Ended() const { return ended_; }
    bool IsTerminal() const { return terminal_; }

private:
    int fd_;
    bool terminal_ = false;
    bool ended_ = false;
    bool lastWasCR_ = false;
    void* savedMode_ = nullptr;
};

// Prints the prompt and reads one line from standard input (CR and LF stripped). With no
// terminal the line must already be waiting; otherwise the registered prompt asker (below) is
// asked, and without one nothing is returned at once. Answers are cut to kPromptLineLimit
// characters.
constexpr size_t kPromptLineLimit = 4096;
std::optional<std::string> PromptLine(const std::string& prompt, int fd = 0);

// Who answers a prompt that the console cannot (a program started by a window program has no
// terminal): the window layer of a program that links it registers one at start, which takes
// an input script's answer or asks in a small dialog on a display. Its result is the answer,
// or nothing when nobody gave one. The answer is echoed on standard output after the prompt.
using PromptAsker = std::optional<std::string> (*)(const std::string& prompt);
void SetPromptAsker(PromptAsker asker);

// Writes the text to standard output at once (flushed), so that it is seen in order with the
// other programs' output and in a log that a parent reads while the program runs.
void ConsoleWrite(const std::string& text);

// Titles the program's terminal through its title sequence; nothing when standard output is
// not a terminal (a log file or a pipe keeps no escape codes).
void SetConsoleTitle(const std::string& title);

}  // namespace os
