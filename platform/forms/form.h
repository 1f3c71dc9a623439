#pragma once
// The main form of a window program: one window of named controls (buttons, labels, progress
// bars, group boxes) that the program's handlers read and set by name, as its original form
// designer named them.
//
// Handlers. A button's handler runs inside the handler boundary:
//   - while it runs, every button of the form is disabled (a second handler never runs inside a
//     waiting one on the same state); a press then is refused and logged;
//   - an exception that escapes it is logged and shown in an error box, and the program goes on;
//   - a close of the window while it waits (PumpAndPause) stops it and its callers, as an Abort
//     would, with a log line; what it started runs on. The window then closes.
//
// Waiting. PumpAndPause handles the window's pending events and then pauses until the next
// event or at most 50 ms, so a handler that waits for a child keeps the window alive without
// keeping a core busy.
//
// Input script (ORVI_INPUT_SCRIPT, the kit's format). While the window is idle (and while a
// handler waits) the form takes the script's due entries: "press <caption>" presses a button,
// "save <name>" writes <name>.png (the window's picture) and <name>.txt (one line per control:
// name, visible, enabled, text, separated by tabs, CR LF shown as "\r\n") into ORVI_KIT_SAVE_DIR,
// "close" closes the window, "key <key>" (also "key Alt+S") goes to the form's key handler
// (refused when it has none). Dialog answers are taken by the dialogs (message_dialogs.h). A
// script that runs out while the window waits for input ends the program with exit code 97.
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

class QWidget;

namespace forms {

// Thrown out of PumpAndPause when the window was closed during a handler's wait.
class WindowClosed : public std::runtime_error {
public:
    WindowClosed() : std::runtime_error("the window was closed") {}
};

class Form {
public:
    // A window titled `caption` whose client area is width x height; the program's title (its
    // name on the task bar) is `programTitle`.
    Form(const std::string& programTitle, const std::string& caption, int width, int height);
    ~Form();
    Form(const Form&) = delete;
    Form& operator=(const Form&) = delete;

    // Controls, placed in the order added: on the form, or inside a group box added before.
    void AddLabel(const std::string& name, const std::string& caption, const std::string& group = "");
    void AddButton(const std::string& name, const std::string& caption, std::function<void()> onClick,
                   const std::string& group = "");
    void AddProgressBar(const std::string& name, const std::string& group = "");
    void AddGroup(const std::string& name, const std::string& caption);
    // The form's key handler: a key pressed in the window, or a script's "key" entry, with its
    // key code (a letter as its upper-case code) and whether ALT was held. It runs on the main
    // thread outside the handler boundary, so it may start what a timer would.
    void SetOnKeyDown(std::function<void(int key, bool alt)> onKeyDown);

    // Binds (or replaces) a button's handler.
    void SetHandler(const std::string& name, std::function<void()> onClick);

    // Caption (labels, buttons, groups) and visibility and enabled state, by name. An unknown
    // name throws std::logic_error.
    void SetText(const std::string& name, const std::string& text);
    std::string Text(const std::string& name) const;
    void SetVisible(const std::string& name, bool visible);
    bool Visible(const std::string& name) const;
    void SetEnabled(const std::string& name, bool enabled);
    bool Enabled(const std::string& name) const;
    void SetProgress(const std::string& name, int minimum, int maximum, int position);

    // Runs a handler inside the handler boundary (what a button press does). False when it was
    // refused because another handler runs.
    bool RunHandler(const std::string& name, const std::function<void()>& handler);
    bool HandlerRunning() const;

    // The pumped wait of a handler (see above). Throws WindowClosed once the window was closed.
    void PumpAndPause();

    // Shows the window and runs its event loop until it is closed; returns the exit code (0).
    // `onStart` runs first, inside the handler boundary (the form's OnCreate). A program that
    // asked to end when nobody answers (message_dialogs.h) ends after `onStart` when nobody can
    // press a button.
    int Run(const std::function<void()>& onStart = {});

    // Closes the window (as its close box would).
    void Close();

    // Writes <name>.png and <name>.txt into the folder (see above); false when it cannot.
    bool Save(const std::string& folder, const std::string& name);
    // The control dump alone.
    std::string Dump() const;

    QWidget* Widget();

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

// The form that runs the program (the last one made), or null; dialogs show over it.
Form* MainForm();

// Numbers shown and read with "." as the decimal point, whatever locale Qt adopts from the
// desktop (Qt sets the C library's locale from the environment when it starts).
void UseDecimalPoint();

}  // namespace forms
