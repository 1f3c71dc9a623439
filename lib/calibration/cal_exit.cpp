/*
 * Carries a calibration program out of a failure in a fixed order: its message, its registered
 * last words, its windows closed, then the lower layer's fatal exit. The last-words hook and the
 * window closer sit in function-local statics and are each moved out before they run, so the
 * calibration exits, the lower layer's fatal hook and std::terminate run them at most once between
 * them. Stop signals get a separate copy of the bytes that the handler can read, in two fixed
 * slots published through one atomic index.
 */
#include "lib/calibration/cal_exit.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <iostream>

#include "platform/kit/input_script.h"
#include "platform/kit/window.h"
#include "base/fatal.h"
#include "base/console.h"

namespace calibration {
namespace {

std::function<void()>& LastWords() {
    static std::function<void()> hook;
    return hook;
}

std::function<void()>& Closer() {
    static std::function<void()> closer;
    return closer;
}

// Someone can press ENTER only at a terminal that no input script stands in for.
bool SomeoneCanAnswer() { return ::isatty(0) == 1 && kit::ActiveInputScript() == nullptr; }

// The stop-signal words: two slots, so that the handler always finds a whole text while the
// program writes the next one into the other slot.
struct SignalWords {
    int fd = -1;
    char bytes[2048];
    size_t size = 0;
};
SignalWords signalWords[2];
// Index of the slot the handler may write, or -1 when nothing is armed; a slot is filled
// completely before its index is stored.
std::atomic<int> armedWords{-1};

extern "C" void OnStopSignalLastWords(int signal) {
    // Exchanging to -1 means a second signal, or RunLastWords, never writes the same words again.
    const int slot = armedWords.exchange(-1);
    if (slot >= 0) {
        const SignalWords& words = signalWords[slot];
        size_t done = 0;
        while (done < words.size) {
            // write may take fewer bytes than asked; the loop continues from where it stopped and
            // gives up on an error or a zero return.
            const ssize_t n = ::write(words.fd, words.bytes + done, words.size - done);
            if (n <= 0) break;
            done += static_cast<size_t>(n);
        }
    }
    // Ended by the signal, as without the handler (it is delivered once the handler returns).
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

void InstallStopSignalHandlers() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    struct sigaction action {};
    action.sa_handler = OnStopSignalLastWords;
    sigemptyset(&action.sa_mask);
    // All three signals are blocked while the handler runs, so the re-raised signal stays pending
    // until the handler returns.
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) sigaddset(&action.sa_mask, signal);
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) sigaction(signal, &action, nullptr);
}

}  // namespace

void SetLastWordsHook(std::function<void()> hook) {
    static std::terminate_handler previousTerminate = nullptr;
    static bool hooked = false;
    const bool set = static_cast<bool>(hook);
    LastWords() = std::move(hook);
    if (set && !hooked) {
        os::SetFatalMessageHook([](const std::string&) { RunLastWords(); });
        previousTerminate = std::set_terminate([] {
            RunLastWords();
            std::abort();
        });
    } else if (!set && hooked) {
        os::SetFatalMessageHook(nullptr);
        std::set_terminate(previousTerminate);
    }
    hooked = set;
}

void SetStopSignalLastWords(int fd, const std::string& bytes) {
    InstallStopSignalHandlers();
    if (fd < 0 || bytes.empty()) {
        armedWords.store(-1);
        return;
    }
    // The slot other than the armed one is written, so a signal arriving mid-copy still finds the
    // previous whole text; texts longer than 2048 bytes are cut.
    const int slot = armedWords.load() == 0 ? 1 : 0;
    SignalWords& words = signalWords[slot];
    words.fd = fd;
    words.size = std::min(bytes.size(), sizeof words.bytes);
    std::memcpy(words.bytes, bytes.data(), words.size);
    armedWords.store(slot);
}

void SetWindowCloser(std::function<void()> closer) { Closer() = std::move(closer); }

void RunLastWords() {
    armedWords.store(-1);  // the words are written here, once
    // Moved out and cleared before it runs: if the hook itself ends in a fatal exit, the fatal
    // hook calls back here and finds nothing left to run.
    std::function<void()> hook = std::move(LastWords());
    LastWords() = nullptr;
    if (hook) hook();
}

void CloseCalibrationWindows() {
    std::function<void()> closer = std::move(Closer());
    Closer() = nullptr;
    if (closer) closer();
}

void CalibrationPause(double seconds) {
    const double scale = os::FatalPauseScale();
    // For example, 10 s with a scale of 0.5 pauses 5000 ms; a zero or negative product skips the
    // pause.
    if (seconds * scale > 0.0) kit::Pause(seconds * scale * 1000.0);
}

void CalibrationExit(const std::string& message, int code, double pauseSeconds) {
    os::ConsoleWrite(message);
    RunLastWords();
    CloseCalibrationWindows();
    os::FatalExit("", code, pauseSeconds);
}

void CalibrationFatalExit(const std::string& message) {
    os::ConsoleWrite(message);
    os::ConsoleWrite("\n Hit ENTER key to exit program \n");
    RunLastWords();
    if (SomeoneCanAnswer()) {
        std::string line;
        std::getline(std::cin, line);
    }
    CloseCalibrationWindows();
    os::FatalExit("", 1, 10.0);
}

void NobodyAnswered(const std::string& prompt) {
    CalibrationExit("\n ERROR ===> No answer to \"" + prompt +
                        "\": give every argument on the command line when nobody is at the console\n",
                    1, 0.0);
}

}  // namespace calibration
