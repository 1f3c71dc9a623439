#pragma once
// Scripted input: keys, clicks, waits and prompt answers read from a file instead of a person,
// so that tests and unattended runs drive the interactive programs.
//
// The file is named by the environment setting ORVI_INPUT_SCRIPT. One entry per line (LF or
// CR LF; blank lines and lines starting with '#' are skipped; leading and trailing blanks ignored):
//
//   key P                   one key: a single character as typed (case kept)
//   key ^P                  CTRL with a letter (^P is 16); also ENTER (13), ESC (27), SPACE,
//                           TAB (9), BACKSPACE (8), or #n for the key code n (0..255)
//   key Alt+S               a key with ALT held (a letter as its upper-case code, 83 here);
//                           taken by the window programs' forms
//   keys some text          each character of the rest of the line as one key (no ENTER)
//   click "Title" 120 340   a left click at window pixel (120, 340) of the window with that title
//                           (the title in double quotes, exactly as the program sets it)
//   wait 1500               the next entry is due only 1500 clock milliseconds after this line
//                           is reached (clock of base/, so a sped-up clock waits less)
//   waitfile /some/path     the next entry is due only once a file or folder exists at the path
//                           (a test's signal that what it waits for has happened)
//   answer some text        the answer to one prompt or dialog (the rest of the line, may be empty)
//
// Window programs built on platform/forms take four more entries:
//   press Caption text      presses the window's button with that caption (exactly as shown)
//   cancel                  cancels the open dialog (as its Cancel or close box would)
//   save name               saves the window's picture and a dump of its controls
//   close                   closes the window
//
// Entries are taken in order. Keys and clicks are handed to the kit's queues as soon as they are
// due, as a person typing ahead would; an answer is taken only by a program asking for one.
//
// Running out: once every entry has been taken and the queues are empty, a program that asks
// for input again (polls or waits for a key or click, or asks a prompt) ends through the fatal
// exit with kInputScriptRunOutCode and a message naming the script, rather than waiting for
// input that will never come. A script for a program that should keep polling for a while ends
// with a wait. A malformed line is refused when the script is loaded, naming file and line.
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace kit {

inline constexpr int kInputScriptRunOutCode = 97;

struct ScriptEntry {
    enum class Kind { Key, Click, Wait, WaitFile, Answer, Press, Cancel, Save, Close };
    Kind kind = Kind::Key;
    int key = 0;             // Key: the key code
    bool alt = false;        // Key: ALT held
    std::string window;      // Click: the window title
    int x = 0, y = 0;        // Click: the pixel
    double waitMs = 0.0;     // Wait: clock milliseconds
    std::string text;        // Answer: the answer; Press: the caption; Save: the name; WaitFile: the path
    int line = 0;            // line number in the file, for messages
};

class InputScript {
public:
    // Parses a script; throws std::runtime_error "<name> line <n>: <what is wrong>".
    static InputScript Parse(std::string_view text, const std::string& name);
    // Reads and parses the file; throws std::runtime_error naming it when it cannot be read.
    static InputScript Load(const std::filesystem::path& path);

    const std::string& Name() const { return name_; }
    const std::vector<ScriptEntry>& Entries() const { return entries_; }

    // True once every entry has been taken (the last wait, if any, has run out too).
    bool RunOut();
    // The first entry not yet taken when it is a key, click or answer and is due; waits that
    // have elapsed are passed over. Null while a wait runs or when the script has run out.
    const ScriptEntry* Due();
    // Clock milliseconds until the running wait ends, or until a waited-for file is looked for
    // again (0 when nothing waits).
    double MsUntilDue() const;
    // Takes the entry that Due() returned.
    void Take();

private:
    void StartWaitIfAny();

    std::string name_;
    std::vector<ScriptEntry> entries_;
    size_t next_ = 0;
    double waitEnds_ = 0.0;  // os::ClockSeconds at which the wait at next_ ends
};

// The process's script: loaded from ORVI_INPUT_SCRIPT at first use (a script that cannot be
// read or parsed ends the program through the fatal exit), or null when the setting is unset.
InputScript* ActiveInputScript();
// Replaces the process's script (null: none), for programs and tests that choose their own.
void SetActiveInputScript(const InputScript* script);

// Ends the program because the script ran out while it waits for `what` (never returns).
[[noreturn]] void InputScriptRanOut(const InputScript& script, const std::string& what);

// The next prompt or dialog answer of the script (waiting for it to be due). Ends the program
// when the script has run out or its next entry is a key or click. Only call with a script.
std::string NextScriptAnswer(const std::string& prompt);

}  // namespace kit
