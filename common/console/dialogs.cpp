/*
 * Answers requests for a file or folder path, choosing per request between a registered script, a
 * registered GUI, the console or nobody, in that order of preference. Registration only stores
 * pointers; the registered objects are not owned and must stay alive while registered. The Browse
 * and Select helpers build a titled request with name filters and write the answer into the
 * caller's string. On cancel, some leave the string unchanged and others set it to "CANCEL".
 */
#include "common/console/dialogs.h"

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "common/console/dialogs_console.h"
#include "base/console.h"
#include "common/text/format.h"

namespace common::console {
namespace {

// Atomic so a registration made on one thread is seen by requests on another.
std::atomic<GuiDialogs*> registered{nullptr};
std::atomic<ScriptedAnswers*> scripted{nullptr};

// With the offscreen platform no dialog can be seen, so only a script can answer.
bool Offscreen() {
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    return platform != nullptr && std::strcmp(platform, "offscreen") == 0;
}

// Takes script answers until one names an existing file or folder; an empty one cancels.
std::optional<std::string> AskScript(ScriptedAnswers& script, const Request& request) {
    // The error_code overloads make a filesystem error count as "not existing" instead of
    // throwing. The script is then asked again.
    const bool folder = request.kind == Request::Kind::Folder;
    for (;;) {
        std::string path = script.Answer(request);
        if (path.empty()) return std::nullopt;
        std::error_code error;
        if (folder ? std::filesystem::is_directory(path, error)
                   : std::filesystem::is_regular_file(path, error)) {
            return path;
        }
        os::ConsoleWrite(common::text::Format(" %s is not an existing %s \n", path.c_str(), folder ? "folder" : "file"));
    }
}

}  // namespace

void RegisterGuiDialogs(GuiDialogs* gui) { registered.store(gui); }

GuiDialogs* RegisteredGuiDialogs() { return registered.load(); }

void RegisterScriptedAnswers(ScriptedAnswers* script) { scripted.store(script); }

bool ScriptIsActive() {
    ScriptedAnswers* script = scripted.load();
    return script != nullptr && script->Active();
}

std::string ScriptAnswer(const std::string& prompt) {
    ScriptedAnswers* script = scripted.load();
    // Unlike ScriptIsActive, this does not check Active(); with nothing registered the answer is
    // empty.
    if (script == nullptr) return {};
    Request request;
    request.title = prompt;
    return script->Answer(request);
}

Answerer WhoAnswers() {
    // The script wins even when offscreen, and the GUI wins over a terminal. Standard input is
    // consulted only when neither applies.
    if (ScriptIsActive()) return Answerer::Script;
    if (Offscreen()) return Answerer::Nobody;
    GuiDialogs* gui = registered.load();
    if (gui != nullptr && gui->CanShow()) return Answerer::Gui;
    struct stat info;
    // If standard input cannot be examined, for example because it is closed, nobody can answer.
    if (fstat(STDIN_FILENO, &info) != 0) return Answerer::Nobody;
    if (isatty(STDIN_FILENO)) return Answerer::Console;
    // Piped or redirected answers; /dev/null and other devices answer nothing.
    if (S_ISFIFO(info.st_mode) || S_ISREG(info.st_mode)) return Answerer::Console;
    return Answerer::Nobody;
}

std::optional<std::string> AskForPath(const Request& request) {
    switch (WhoAnswers()) {
        case Answerer::Script:
            return AskScript(*scripted.load(), request);
        case Answerer::Gui:
            return registered.load()->Ask(request);
        case Answerer::Console:
            return AskOnConsole(request);
        case Answerer::Nobody:
            break;
    }
    // Reached only for Nobody; the request's title is printed so the cancelled question can be
    // identified.
    os::ConsoleWrite(common::text::Format(" Nobody can answer \"%s\" here: cancelled \n", request.title.c_str()));
    return std::nullopt;
}

namespace {

Request OpenFile(std::string title, std::vector<FileFilter> filters, std::string start = "") {
    Request request;
    request.kind = Request::Kind::OpenFile;
    request.title = std::move(title);
    request.filters = std::move(filters);
    request.startFolder = std::move(start);
    return request;
}

Request Folder(std::string title) {
    Request request;
    request.kind = Request::Kind::Folder;
    request.title = std::move(title);
    return request;
}

}  // namespace

void BrowseForCALfolder(std::string& path) {
    auto answer = AskForPath(Folder("Navigate to the Calibration files folder"));
    // On cancel the caller's path is left as it was.
    if (answer) path = *answer;
    else os::ConsoleWrite(" ERROR getting CAL files folder pathname \n");
}

void BrowseForFFfolder(std::string& path) {
    auto answer = AskForPath(Folder("Navigate to and select the FF Folder"));
    if (answer) {
        path = *answer;
    } else {
        // "CANCEL" tells the caller that no folder was chosen.
        path = "CANCEL";
        os::ConsoleWrite("\n Did not get a FF files folder pathname from user \n");
    }
}

void SelectFFfile(std::string& path) {
    auto answer = AskForPath(
        OpenFile("Navigate to and select the FF File ",
                 {{"FF Files (FF*.bin)", {"FF*.bin"}}, {"All Files (*.*)", {"*.*"}}}));
    if (answer) path = *answer;
    else os::ConsoleWrite(" ERROR getting FF filename \n");
}

void SelectFFfileForCamera(long camera, std::string& path) {
    char label[64], wide[32], narrow[32];
    // Camera 123 gives FF_000123*.bin and FF123*.bin; a longer number is printed in full, not cut.
    std::snprintf(label, sizeof label, "FF Camera %06li*.bin", camera);
    std::snprintf(wide, sizeof wide, "FF_%06li*.bin", camera);
    std::snprintf(narrow, sizeof narrow, "FF%03li*.bin", camera);
    os::ConsoleWrite(common::text::Format(" Opening dialog box to search for FF_%06li*.bin files\n", camera));
    // The top of the file system, where the operator starts looking for a camera's files.
    auto answer = AskForPath(OpenFile("Navigate to FF File for Calibration",
                                               {{label, {wide, narrow}}, {"All Files *.*", {"*.*"}}},
                                               "/"));
    if (answer) path = *answer;
    else os::ConsoleWrite(" ERROR getting FF filename \n");
}

void SelectFTPdetectinfoFile(std::string& path) {
    auto answer = AskForPath(
        OpenFile("Navigate to and select the FTPdetectinfo file to process",
                 {{"FTP Detection Files (FTPdetectinfo*.txt)", {"FTPdetectinfo*.txt"}},
                  {"All Files (*.*)", {"*.*"}}}));
    if (answer) {
        path = *answer;
    } else {
        // As for the FF folder, "CANCEL" marks that no file was chosen.
        path = "CANCEL";
        os::ConsoleWrite("\n Did not get a FTPdetectinfo pathname from user \n");
    }
}

}  // namespace common::console
