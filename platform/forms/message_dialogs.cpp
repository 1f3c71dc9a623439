/*
 * Implements every dialog of the window programs. Each call logs its text, asks WhoAnswers, and
 * then takes its answer from one of three sources: the active input script (through NextReply), a
 * person (a Qt dialog), or nobody. With nobody to answer, EndIfNobodyAnswers first ends the
 * program if EndWhenNobodyAnswers named one; otherwise the dialog falls back to its default.
 * Script answers are checked against what the dialog offers, and any answer that does not fit ends
 * the program through os::FatalExit. Each call finally logs the answer it got.
 */
#include "platform/forms/message_dialogs.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFile>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/forms/dialog_layouts.h"
#include "platform/forms/form.h"
#include "platform/forms/forms_log.h"
#include "platform/forms/qt_dialogs.h"
#include "platform/kit/input_script.h"
#include "base/clock.h"
#include "base/fatal.h"

namespace forms {
namespace {

// WhoAnswers tries these in order, so an active script answers even when a display is there.
enum class Answerer { Script, Person, Nobody };

// The program's name when it ends for want of an answer (EndWhenNobodyAnswers); empty: the
// dialogs take their default answers.
std::string& EndingProgram() {
    // Set by EndWhenNobodyAnswers; an empty name means dialogs keep their default answers.
    static std::string name;
    return name;
}

// Decided anew for each dialog, so the answerer may differ from one dialog to the next.
Answerer WhoAnswers() {
    if (kit::ActiveInputScript() != nullptr) return Answerer::Script;
    if (QtDialogs().CanShow()) return Answerer::Person;
    return Answerer::Nobody;
}

// When cancel is true, text is not used.
struct ScriptReply {
    bool cancel = false;
    std::string text;
};

// Names the script and the entry's line so the failing entry can be found.
[[noreturn]] void ScriptFault(const kit::InputScript& script, int line, const std::string& what) {
    os::FatalExit(" ====> ERROR: input script " + script.Name() + " line " + std::to_string(line) + " " + what,
                  kit::kInputScriptRunOutCode, 0.0);
}

// The script's next answer or cancel for a dialog; anything else ends the program.
ScriptReply NextReply(const std::string& dialog) {
    // Polls the script: a due answer or cancel is taken and returned, and a due entry of any other
    // kind is fatal. With nothing due, a script that has run out ends the program; otherwise the
    // loop sleeps and looks again.
    kit::InputScript& script = *kit::ActiveInputScript();
    for (;;) {
        if (const kit::ScriptEntry* entry = script.Due()) {
            if (entry->kind == kit::ScriptEntry::Kind::Answer) {
                // The text is copied before Take, so the reply does not depend on the entry after
                // it is taken.
                ScriptReply reply{false, entry->text};
                script.Take();
                return reply;
            }
            if (entry->kind == kit::ScriptEntry::Kind::Cancel) {
                script.Take();
                return {true, {}};
            }
            ScriptFault(script, entry->line, "gives no answer or cancel where the program asks: " + dialog);
        }
        if (script.RunOut()) kit::InputScriptRanOut(script, "an answer to: " + dialog);
        // Waits at most 20 ms and at least 1 ms. For example, an entry due in 350 ms is checked
        // again after 20 ms, and one due in 0.3 ms after 1 ms.
        os::SleepMs(std::min(20.0, std::max(1.0, script.MsUntilDue())));
    }
}


// These captions are what a script's answer is matched against, case-insensitively. An unknown
// result gives "None".
const char* ButtonCaption(int result) {
    switch (result) {
        case mrOk: return "OK";
        case mrCancel: return "Cancel";
        case mrAbort: return "Abort";
        case mrRetry: return "Retry";
        case mrIgnore: return "Ignore";
        case mrYes: return "Yes";
        case mrNo: return "No";
        default: return "None";
    }
}

// Used as both the window title and the log label; Confirmation shows as "Confirm".
const char* TypeCaption(DialogType type) {
    switch (type) {
        case DialogType::Warning: return "Warning";
        case DialogType::Error: return "Error";
        case DialogType::Information: return "Information";
        case DialogType::Confirmation: return "Confirm";
    }
    return "";
}

std::string Lower(std::string text) {
    // std::tolower needs values in unsigned char range, and a plain char above 127 may be
    // negative.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// With no main form, the dialog becomes a top-level window.
QWidget* Parent() {
    Form* form = MainForm();
    return form != nullptr ? form->Widget() : nullptr;
}

// Results with no Qt counterpart map to NoButton.
QMessageBox::StandardButton QtButton(int result) {
    switch (result) {
        case mrOk: return QMessageBox::Ok;
        case mrCancel: return QMessageBox::Cancel;
        case mrAbort: return QMessageBox::Abort;
        case mrRetry: return QMessageBox::Retry;
        case mrIgnore: return QMessageBox::Ignore;
        case mrYes: return QMessageBox::Yes;
        case mrNo: return QMessageBox::No;
        default: return QMessageBox::NoButton;
    }
}

// Buttons are added in list order, and the clicked Qt button is mapped back to the first listed
// modal result with the same Qt button.
int PersonMessage(const std::string& text, DialogType type, const std::vector<int>& buttons, int defaultButton) {
    QMessageBox box(Parent());
    box.setWindowTitle(TypeCaption(type));
    box.setText(QString::fromStdString(text));
    box.setTextFormat(Qt::PlainText);
    switch (type) {
        case DialogType::Warning: box.setIcon(QMessageBox::Warning); break;
        case DialogType::Error: box.setIcon(QMessageBox::Critical); break;
        case DialogType::Information: box.setIcon(QMessageBox::Information); break;
        case DialogType::Confirmation: box.setIcon(QMessageBox::Question); break;
    }
    for (int b : buttons) box.addButton(QtButton(b));
    box.setDefaultButton(QtButton(defaultButton));
    box.exec();
    QAbstractButton* clicked = box.clickedButton();
    // No button was clicked, for instance when the window was closed. This gives mrCancel even if
    // Cancel was not offered.
    if (clicked == nullptr) return mrCancel;
    QMessageBox::StandardButton which = box.standardButton(clicked);
    for (int b : buttons) {
        if (QtButton(b) == which) return b;
    }
    return mrCancel;
}

// Opening in binary mode and dropping a trailing '\r' reads CR LF and LF files alike. A file that
// cannot be opened gives no lines.
std::vector<std::string> ReadLines(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<std::string> lines;
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

// Rewrites the whole file, and every line, the last included, ends in CR LF. The result is false
// if the file could not be opened or written, because a failed open or close leaves the stream not
// good.
bool WriteCrLf(const std::string& path, const std::vector<std::string>& lines) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    for (const std::string& line : lines) out << line << "\r\n";
    out.close();
    return out.good();
}

}  // namespace

bool SomeoneAnswers() { return WhoAnswers() != Answerer::Nobody; }

// Passing an empty name turns the behaviour off again.
void EndWhenNobodyAnswers(const std::string& programName) { EndingProgram() = programName; }

// Returns unless a program name is set and WhoAnswers finds nobody. Otherwise it logs, writes two
// lines to standard error, and ends at once.
void EndIfNobodyAnswers(const std::string& what) {
    const std::string& program = EndingProgram();
    if (program.empty() || SomeoneAnswers()) return;
    const std::string text = program + ": " + what + "\n" + program +
                             ": nobody can answer (no desktop and no input script ORVI_INPUT_SCRIPT): it ends\n";
    FormsLog("No one to answer: " + program + " ends");
    std::fputs(text.c_str(), stderr);
    // std::_Exit skips exit handlers and static destructors and may leave buffered output
    // unwritten, so every output stream is flushed first.
    std::fflush(nullptr);
    // The window and its event loop are left as they are: nothing of them is needed any more.
    std::_Exit(kNobodyAnswersExitCode);
}

int MessageDlg(const std::string& text, DialogType type, const std::vector<int>& buttons, int defaultButton) {
    // Default button if one is given, else the first button, else OK. For example, buttons {mrYes,
    // mrNo} with mrNone give mrYes.
    int fallback = defaultButton != mrNone ? defaultButton : (buttons.empty() ? mrOk : buttons.front());
    FormsLog(std::string("Message box (") + TypeCaption(type) + ") : " + text);
    int result = fallback;
    switch (WhoAnswers()) {
        case Answerer::Script: {
            // A script cancel gives mrCancel even when no Cancel button is offered. Any other
            // answer must be the caption of an offered button, in any letter case: "YES" matches
            // mrYes only if mrYes is in the list.
            ScriptReply reply = NextReply(text);
            if (reply.cancel) {
                result = mrCancel;
                break;
            }
            bool found = false;
            for (int b : buttons) {
                if (Lower(ButtonCaption(b)) == Lower(reply.text)) {
                    result = b;
                    found = true;
                }
            }
            if (!found) {
                os::FatalExit(" ====> ERROR: input script " + kit::ActiveInputScript()->Name() + " answers \"" +
                                  reply.text + "\", which is no button of the message box: " + text,
                              kit::kInputScriptRunOutCode, 0.0);
            }
            break;
        }
        // Passes the fallback, so the person sees the same button preselected that nobody would
        // have taken.
        case Answerer::Person: result = PersonMessage(text, type, buttons, fallback); break;
        case Answerer::Nobody:
            // May not return. If it does, the result stays the fallback.
            EndIfNobodyAnswers(std::string(TypeCaption(type)) + " : " + text);
            FormsLog("No one to answer: the message box takes its default button");
            break;
    }
    FormsLog(std::string("Message box answer : ") + ButtonCaption(result));
    return result;
}

void ShowMessage(const std::string& text) { MessageDlg(text, DialogType::Information, {mrOk}, mrOk); }

// The script's text is taken as typed, with no check. The caption and prompt together name the
// dialog in script errors.
std::optional<std::string> InputQuery(const std::string& caption, const std::string& prompt,
                                      const std::string& defaultText) {
    FormsLog("Input box (" + caption + ") : " + prompt);
    std::optional<std::string> result;
    switch (WhoAnswers()) {
        case Answerer::Script: {
            ScriptReply reply = NextReply(caption + " " + prompt);
            if (!reply.cancel) result = reply.text;
            break;
        }
        case Answerer::Person: {
            bool ok = false;
            QString text = QInputDialog::getText(Parent(), QString::fromStdString(caption),
                                                 QString::fromStdString(prompt), QLineEdit::Normal,
                                                 QString::fromStdString(defaultText), &ok);
            // ok is false when the person cancels, so the result stays empty.
            if (ok) result = text.toStdString();
            break;
        }
        case Answerer::Nobody:
            EndIfNobodyAnswers(caption + " : " + prompt);
            FormsLog("No one to answer: the input box is cancelled");
            break;
    }
    FormsLog(result ? "Input box answer : " + *result : std::string("Input box cancelled"));
    return result;
}

// Only a cancel falls back to defaultText; an answer that is empty stays empty.
std::string InputBox(const std::string& caption, const std::string& prompt, const std::string& defaultText) {
    return InputQuery(caption, prompt, defaultText).value_or(defaultText);
}

void InputCombo(const std::string& caption, const std::string& prompt, const std::vector<std::string>& items,
                std::string& value) {
    // Cleared first, so every cancel path, and the nobody case, leaves the value empty.
    value.clear();
    FormsLog("Input combo (" + caption + ") : " + prompt);
    switch (WhoAnswers()) {
        case Answerer::Script: {
            ScriptReply reply = NextReply(caption + " " + prompt);
            if (reply.cancel) break;
            // Unlike message buttons, the answer must equal an item exactly, letter case included.
            if (std::find(items.begin(), items.end(), reply.text) == items.end()) {
                os::FatalExit(" ====> ERROR: input script " + kit::ActiveInputScript()->Name() + " answers \"" +
                                  reply.text + "\", which is not in the list of: " + prompt,
                              kit::kInputScriptRunOutCode, 0.0);
            }
            value = reply.text;
            break;
        }
        case Answerer::Person: {
            InputComboDialog built = BuildInputComboDialog(caption, prompt, items);
            // An empty list has current index -1, so accepting it still leaves the value empty.
            if (built.dialog->exec() == QDialog::Accepted && built.list->currentIndex() >= 0) {
                value = built.list->currentText().toStdString();
            }
            break;
        }
        case Answerer::Nobody:
            EndIfNobodyAnswers(caption + " : " + prompt);
            FormsLog("No one to answer: the input combo is cancelled");
            break;
    }
    FormsLog("Input combo answer : " + value);
}

namespace {

// Shared by the file and folder dialogs. A script's path must name an existing regular file (file
// true) or folder (file false). The error_code overloads make a path that cannot be checked count
// as missing instead of throwing.
std::optional<std::string> AskPath(const common::console::Request& request, bool file) {
    FormsLog(std::string(file ? "Open file dialog : " : "Folder dialog : ") + request.title);
    std::optional<std::string> result;
    switch (WhoAnswers()) {
        case Answerer::Script: {
            ScriptReply reply = NextReply(request.title);
            if (reply.cancel) break;
            std::error_code ec;
            bool exists = file ? std::filesystem::is_regular_file(reply.text, ec)
                               : std::filesystem::is_directory(reply.text, ec);
            if (!exists) {
                os::FatalExit(" ====> ERROR: input script " + kit::ActiveInputScript()->Name() + " answers \"" +
                                  reply.text + "\", which is no existing " + (file ? "file" : "folder") + ", to: " +
                                  request.title,
                              kit::kInputScriptRunOutCode, 0.0);
            }
            result = reply.text;
            break;
        }
        // A fresh QtDialogs shows the Qt file dialog for the request.
        case Answerer::Person: result = QtDialogs().Ask(request); break;
        case Answerer::Nobody:
            EndIfNobodyAnswers(request.title);
            FormsLog("No one to answer: the dialog is cancelled");
            break;
    }
    FormsLog(std::string("Dialog answer : ") + (result ? *result : "cancelled"));
    return result;
}

}  // namespace

std::optional<std::string> OpenFileDialog(const std::string& title, const std::string& startFolder,
                                          const std::string& filterLabel, const std::string& filterMask) {
    common::console::Request request;
    request.kind = common::console::Request::Kind::OpenFile;
    request.title = title;
    request.startFolder = startFolder;
    // One filter with a single pattern; QtNameFilters turns it into Qt's "label (patterns)" form.
    request.filters.push_back({filterLabel, {filterMask}});
    return AskPath(request, true);
}

std::optional<std::string> FolderDialog(const std::string& title, const std::string& startFolder) {
    common::console::Request request;
    request.kind = common::console::Request::Kind::Folder;
    request.title = title;
    request.startFolder = startFolder;
    return AskPath(request, false);
}

// Both a script answer and a person's save rewrite the whole file with CR LF line ends. A cancel,
// or nobody to answer, leaves it untouched.
void EditNotes(const std::string& path) {
    FormsLog("Notes editor : " + path);
    switch (WhoAnswers()) {
        case Answerer::Script: {
            ScriptReply reply = NextReply("the notes " + path);
            if (reply.cancel) {
                FormsLog("Notes editor closed unchanged");
                break;
            }
            // A missing file reads as no lines, so the answer becomes the file's only line.
            std::vector<std::string> lines = ReadLines(path);
            lines.push_back(reply.text);
            FormsLog(WriteCrLf(path, lines) ? "Notes saved" : "Notes could not be saved: " + path);
            break;
        }
        case Answerer::Person: {
            QDialog dialog(Parent());
            // Only the file's name is shown, not its folder.
            dialog.setWindowTitle(QString::fromStdString(std::filesystem::path(path).filename().string()));
            auto* layout = new QVBoxLayout(&dialog);
            auto* editor = new QPlainTextEdit(&dialog);
            std::string text;
            // The text is loaded with LF ends and saved back with CR LF. For example, "a\r\nb\r\n"
            // reads as lines a and b, shows as "a\nb\n", and saves as "a\r\nb\r\n" again.
            for (const std::string& line : ReadLines(path)) text += line + "\n";
            editor->setPlainText(QString::fromStdString(text));
            layout->addWidget(editor);
            auto* buttons = new QDialogButtonBox(QDialogButtonBox::Save | QDialogButtonBox::Close, &dialog);
            layout->addWidget(buttons);
            QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
            QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
            dialog.resize(640, 420);
            if (dialog.exec() == QDialog::Accepted) {
                std::vector<std::string> lines;
                std::istringstream in(editor->toPlainText().toStdString());
                std::string line;
                while (std::getline(in, line)) lines.push_back(line);
                FormsLog(WriteCrLf(path, lines) ? "Notes saved" : "Notes could not be saved: " + path);
            } else {
                FormsLog("Notes editor closed unchanged");
            }
            break;
        }
        case Answerer::Nobody:
            EndIfNobodyAnswers("the notes " + path);
            FormsLog("No one to answer: the notes editor closes unchanged");
            break;
    }
}

}  // namespace forms
