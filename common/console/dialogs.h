#pragma once
// The file and folder dialogs that programs open when an argument is missing.
//
// Who answers depends on where the program runs:
//   - an input script, when the program has one registered and active (the window layer
//     registers the kit's ORVI_INPUT_SCRIPT): its next answer, an empty answer cancelling;
//   - a display and a registered window-layer dialog (programs that link platform/forms):
//     a real file or folder dialog;
//   - a terminal on stdin, or answers piped or redirected into stdin: a console prompt
//     (piped answers must arrive within kPipedAnswerSeconds, then the dialog is cancelled);
//   - nobody (QT_QPA_PLATFORM=offscreen, or stdin closed or /dev/null, as for a program
//     started unattended): the dialog is cancelled at once.
// A dialog never waits when nobody can answer; a cancelled dialog gives its routine's cancel
// result ("CANCEL" or the path left unchanged).
#include <optional>
#include <string>
#include <vector>

namespace common::console {

struct FileFilter {
    std::string label;                  // shown, e.g. "FF Files (FF*.bin)"
    std::vector<std::string> patterns;  // e.g. {"FF*.bin"}; "*.*" means every file
};

struct Request {
    enum class Kind { Folder, OpenFile };
    Kind kind = Kind::OpenFile;
    std::string title;
    std::vector<FileFilter> filters;  // open-file dialogs only
    std::string startFolder;          // empty: the current folder
};

// A dialog that a person answers on a display; the window layer registers one.
class GuiDialogs {
public:
    virtual ~GuiDialogs() = default;
    // True when a display is there to show the dialog on.
    virtual bool CanShow() const = 0;
    // The chosen path, or nothing when the person cancelled. Files chosen exist.
    virtual std::optional<std::string> Ask(const Request& request) = 0;
};

// Makes the given dialogs the ones shown on a display (nullptr removes them).
void RegisterGuiDialogs(GuiDialogs* gui);
GuiDialogs* RegisteredGuiDialogs();

// Answers that a script gives in place of a person.
class ScriptedAnswers {
public:
    virtual ~ScriptedAnswers() = default;
    // True when a script is there to answer.
    virtual bool Active() const = 0;
    // The script's next answer to the dialog (empty: cancel). A script that has no answer left
    // ends the program rather than letting it wait.
    virtual std::string Answer(const Request& request) = 0;
};

// Makes the given script answers the first to be asked (nullptr removes them).
void RegisterScriptedAnswers(ScriptedAnswers* script);

// True when a registered script is there to answer; its next answer to a console prompt (empty
// when no script is registered).
bool ScriptIsActive();
std::string ScriptAnswer(const std::string& prompt);

enum class Answerer { Script, Gui, Console, Nobody };
Answerer WhoAnswers();

constexpr double kPipedAnswerSeconds = 10.0;

// Asks for an existing folder or file; nothing when cancelled or when nobody can answer.
std::optional<std::string> AskForPath(const Request& request);

// The suite's five dialogs. Each leaves `path` unchanged or sets "CANCEL" on a cancel, and
// prints the message the operator and the logs know for it.
void BrowseForCALfolder(std::string& path);       // cancel: unchanged
void BrowseForFFfolder(std::string& path);        // cancel: "CANCEL"
void SelectFFfile(std::string& path);             // cancel: unchanged
void SelectFFfileForCamera(long camera, std::string& path);  // cancel: unchanged
void SelectFTPdetectinfoFile(std::string& path);  // cancel: "CANCEL"

}  // namespace common::console
