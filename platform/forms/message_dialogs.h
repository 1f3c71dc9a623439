#pragma once
// The window programs' dialogs: message dialogs, the plain message, the input box, the
// pick list InputCombo, the open-file and folder dialogs and the notes editor.
//
// Who answers:
//   - the input script (ORVI_INPUT_SCRIPT) when there is one: its next entry must be an
//     "answer" (a button's caption, a text, an item or a path) or "cancel"; anything else, or
//     a script that has run out, ends the program with exit code 97;
//   - a person, when there is a display;
//   - nobody (offscreen, no script): the dialog's text is logged; a message dialog takes its
//     default button (else its first), the others are cancelled, the notes editor closes
//     unchanged. A program that cannot go on without a person asks for EndWhenNobodyAnswers
//     instead: the dialog's text goes to standard error and the program ends.
// Every dialog's text and the answer it got are logged (forms_log.h).
#include <optional>
#include <string>
#include <vector>

namespace forms {

// Modal results, numbered as the programs compare them (Yes 6, No 7, Abort 3).
enum ModalResult { mrNone = 0, mrOk = 1, mrCancel = 2, mrAbort = 3, mrRetry = 4, mrIgnore = 5, mrYes = 6, mrNo = 7 };

enum class DialogType { Warning, Error, Information, Confirmation };

// Exit code of a program that ended because nobody could answer it (EndWhenNobodyAnswers).
inline constexpr int kNobodyAnswersExitCode = 96;

// For a program that is of no use without a person (the operator's window): from now on, with
// nobody to answer (offscreen, no input script), a dialog writes "<program>: " and its text on
// standard error, logs it, and ends the program with kNobodyAnswersExitCode; so does the form's
// Run once its start-up is done, as nobody can press a button. Programs that run unattended
// (the scheduler) never call it and keep the default answers.
void EndWhenNobodyAnswers(const std::string& programName);

// Ends the program as above when it asked for it and nobody answers; returns otherwise.
// `what` says what waits for an answer.
void EndIfNobodyAnswers(const std::string& what);

// True when a dialog now would be answered (by the input script or a person); false offscreen
// without a script, where a handler that asks again until it gets an answer must stop instead.
bool SomeoneAnswers();

// A message dialog with the given buttons (mrOk, mrYes, ...; shown in that order) and default
// button (mrNone: the first). Returns the button's modal result; a cancelled dialog gives
// mrCancel.
int MessageDlg(const std::string& text, DialogType type, const std::vector<int>& buttons, int defaultButton = mrNone);

// A message with an OK button.
void ShowMessage(const std::string& text);

// An input box: the text typed, or `defaultText` when cancelled (an empty answer is empty text).
std::string InputBox(const std::string& caption, const std::string& prompt, const std::string& defaultText);

// An input box that tells a cancel apart: the text typed, or nothing when cancelled.
std::optional<std::string> InputQuery(const std::string& caption, const std::string& prompt,
                                      const std::string& defaultText);

// The pick list: value := the chosen item, or empty when cancelled.
void InputCombo(const std::string& caption, const std::string& prompt, const std::vector<std::string>& items,
                std::string& value);

// An open-file dialog starting in `startFolder` with one filter ("DetectInfo files",
// "FTPdetectinfo_*.txt"); the chosen file exists. Nothing when cancelled.
std::optional<std::string> OpenFileDialog(const std::string& title, const std::string& startFolder,
                                          const std::string& filterLabel, const std::string& filterMask);

// A folder dialog starting at `startFolder`. Nothing when cancelled.
std::optional<std::string> FolderDialog(const std::string& title, const std::string& startFolder);

// Opens a text file in a modal plain-text editor; saved with CR LF line ends when the person
// saves. An input-script answer adds its text as a new last line and saves; "cancel" closes
// the editor unchanged.
void EditNotes(const std::string& path);

}  // namespace forms
