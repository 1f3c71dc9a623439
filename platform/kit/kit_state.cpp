#include "platform/kit/kit_state.h"

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <string>
#include <vector>

#include <QApplication>
#include <QByteArray>
#include <QGuiApplication>
#include <termios.h>
#include <unistd.h>

#include "platform/kit/input_script.h"
#include "platform/kit/terminal_keys.h"
#include "platform/kit/window.h"
#include "base/clock.h"
#include "base/fatal.h"

namespace kit::detail {
namespace {

bool Unset(const char* name) {
    const char* value = std::getenv(name);
    return value == nullptr || *value == '\0';
}

// The terminal's modes while the kit reads it. Between reads the terminal stays in line mode
// for prompts, but without the special keys that would swallow a program's keys typed in
// between: CTRL-Z (suspend), CTRL-D (end of input), Backspace (erase), CTRL-R, CTRL-W, CTRL-V
// (extended line editing). ENTER and CTRL-C keep their meaning. For a read, single keys without
// echo, then back to the mode found. At a normal exit the original modes come back, unless
// another part of the program has set modes of its own since.
struct TerminalModes {
    bool prepared = false;
    bool usable = false;
    termios original{}, lines{};
};

TerminalModes& Modes() {
    static TerminalModes modes;
    return modes;
}

bool SameModes(const termios& a, const termios& b) {
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag && a.c_lflag == b.c_lflag &&
           std::equal(std::begin(a.c_cc), std::end(a.c_cc), std::begin(b.c_cc));
}

void RestoreTerminal() {
    termios now{};
    if (tcgetattr(STDIN_FILENO, &now) == 0 && SameModes(now, Modes().lines)) {
        tcsetattr(STDIN_FILENO, TCSANOW, &Modes().original);
    }
}

bool PrepareTerminal() {
    TerminalModes& modes = Modes();
    if (modes.prepared) return modes.usable;
    modes.prepared = true;
    if (tcgetattr(STDIN_FILENO, &modes.original) != 0) return false;
    modes.lines = modes.original;
    modes.lines.c_lflag &= ~tcflag_t(IEXTEN);
    modes.lines.c_cc[VSUSP] = _POSIX_VDISABLE;
    modes.lines.c_cc[VEOF] = _POSIX_VDISABLE;
    // Backspace typed between reads must reach the program as a key, not erase a line that
    // nobody reads; a prompt takes DEL and BS as erasing the last character itself.
    modes.lines.c_cc[VERASE] = _POSIX_VDISABLE;
    if (tcsetattr(STDIN_FILENO, TCSANOW, &modes.lines) != 0) return false;
    tcgetattr(STDIN_FILENO, &modes.lines);  // as the driver holds it, for the comparison at exit
    std::atexit(RestoreTerminal);
    modes.usable = true;
    return true;
}

// Keys typed at the terminal since the last look.
void ReadTerminal(KitState& state) {
    if (ActiveInputScript() != nullptr || !isatty(STDIN_FILENO)) return;
    // A program running in the background of its shell must not touch the terminal: the
    // system would stop it (SIGTTOU, SIGTTIN) for the rest of the night.
    pid_t foreground = tcgetpgrp(STDIN_FILENO);
    if (foreground != -1 && foreground != getpgrp()) return;
    termios found{};
    if (!PrepareTerminal() || tcgetattr(STDIN_FILENO, &found) != 0) return;
    termios keys = found;
    keys.c_lflag &= ~tcflag_t(ICANON | ECHO | IEXTEN);
    keys.c_cc[VSUSP] = _POSIX_VDISABLE;
    keys.c_cc[VMIN] = 0;
    keys.c_cc[VTIME] = 0;
    if (tcsetattr(STDIN_FILENO, TCSANOW, &keys) != 0) return;
    static TerminalKeyDecoder decoder;
    std::vector<int> typed;
    unsigned char buffer[64];
    ssize_t count = 0;
    bool any = false;
    while ((count = read(STDIN_FILENO, buffer, sizeof buffer)) > 0) {
        decoder.Feed(buffer, count, typed);
        any = true;
    }
    if (!any) decoder.Idle(typed);
    state.keys.insert(state.keys.end(), typed.begin(), typed.end());
    tcsetattr(STDIN_FILENO, TCSANOW, &found);
}

// Hands the script's due keys and clicks to the queues, in order, up to the first answer, the
// first running wait, or a click for a window that does not exist (yet).
void TakeScriptInput(KitState& state) {
    InputScript* script = ActiveInputScript();
    if (script == nullptr) return;
    while (const ScriptEntry* entry = script->Due()) {
        if (entry->kind == ScriptEntry::Kind::Key) {
            state.keys.push_back(entry->key);
        } else if (entry->kind == ScriptEntry::Kind::Click) {
            Window* window = FindWindow(entry->window);
            if (window == nullptr) return;
            window->impl().clicks.emplace_back(entry->x, entry->y);
            state.focus = window;
        } else {
            return;
        }
        script->Take();
    }
}

}  // namespace

KitState& State() {
    static KitState state;
    if (state.app == nullptr) {
        state.owner = std::this_thread::get_id();
        // A program whose dialogs came first already has its application: the kit takes it
        // over, as Qt allows only one.
        if (auto* existing = qobject_cast<QApplication*>(QCoreApplication::instance())) {
            state.app = existing;
            state.offscreen = QGuiApplication::platformName() == QStringLiteral("offscreen");
            return state;
        }
        // A desktop that cannot be reached (a stale DISPLAY) falls back to offscreen as well.
        if (Unset("QT_QPA_PLATFORM")) {
            if (Unset("DISPLAY") && Unset("WAYLAND_DISPLAY")) {
                qputenv("QT_QPA_PLATFORM", "offscreen");
            } else {
                qputenv("QT_QPA_PLATFORM", Unset("WAYLAND_DISPLAY") ? "xcb;offscreen" : "wayland;xcb;offscreen");
            }
        }
        static int argc = 1;
        static char name[] = "orvi";
        static char* argv[] = {name, nullptr};
        state.app = new QApplication(argc, argv);  // lives until the process ends
        state.offscreen = QGuiApplication::platformName() == QStringLiteral("offscreen");
    } else if (std::this_thread::get_id() != state.owner) {
        os::FatalExit(" ====> ERROR: the window kit was called from a second thread", 1, 0.0);
    }
    return state;
}

void Pump() {
    KitState& state = State();
    QCoreApplication::processEvents();
    TakeScriptInput(state);
    ReadTerminal(state);
    state.lastPump = os::ClockSeconds();
}

void MaybePump() {
    KitState& state = State();
    if (state.lastPump < 0.0 || os::ClockSeconds() - state.lastPump >= 0.020) Pump();
}

bool AnyInputWaiting() {
    KitState& state = State();
    if (!state.keys.empty()) return true;
    for (Window* window : state.windows) {
        if (!window->impl().clicks.empty()) return true;
    }
    return false;
}

void EndIfNothingCanAnswer(const std::string& what, bool terminalCounts) {
    KitState& state = State();
    InputScript* script = ActiveInputScript();
    if (script == nullptr) {
        if (state.offscreen && !(terminalCounts && isatty(STDIN_FILENO))) {
            os::FatalExit(" ====> ERROR: the program waits for " + what +
                              " with no display, no terminal and no input script",
                          kInputScriptRunOutCode, 0.0);
        }
        return;
    }
    if (script->RunOut()) InputScriptRanOut(*script, what);
    const ScriptEntry* next = script->Due();
    if (next == nullptr) return;  // a wait still runs
    std::string where = " ====> ERROR: input script " + script->Name() + " line " + std::to_string(next->line);
    if (next->kind == ScriptEntry::Kind::Answer) {
        os::FatalExit(where + " gives an answer where the program waits for " + what, kInputScriptRunOutCode, 0.0);
    }
    if (next->kind != ScriptEntry::Kind::Key && next->kind != ScriptEntry::Kind::Click) {
        os::FatalExit(where + " gives a window-program entry (press, cancel, save, close) where the program waits for " +
                          what,
                      kInputScriptRunOutCode, 0.0);
    }
    if (next->kind == ScriptEntry::Kind::Click && FindWindow(next->window) == nullptr) {
        os::FatalExit(where + " clicks in \"" + next->window + "\", which is no window of the program",
                      kInputScriptRunOutCode, 0.0);
    }
}

}  // namespace kit::detail
