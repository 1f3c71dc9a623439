/*
 * Gives the common file and folder dialog requests a Qt form, and decides whether a person could
 * see a dialog at all. EnsureApplication makes the QApplication on first need, choosing the
 * offscreen platform when no display is named, so a station without a screen still gets windows.
 * Ask runs a QFileDialog for each request. UseQtDialogs registers one QtDialogs, the kit's script
 * answers and the input-box prompt asker with the console layer, and the common routines reach
 * this code only after that call.
 */
#include "platform/forms/qt_dialogs.h"

#include "platform/forms/console_prompt.h"
#include "platform/forms/form.h"
#include "platform/forms/script_answers.h"

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QStringList>

#include <cstdlib>
#include <cstring>

#include "base/console.h"

namespace forms {
namespace {

bool NamedPlatformHasNoScreen(const char* name) {
    // Both platforms draw nothing a person could see.
    return std::strcmp(name, "offscreen") == 0 || std::strcmp(name, "minimal") == 0;
}

// An empty variable counts as not set.
bool Set(const char* variable) {
    const char* value = std::getenv(variable);
    return value != nullptr && *value != '\0';
}

}  // namespace

// Once a QGuiApplication exists, its platform name decides. Before that, QT_QPA_PLATFORM decides
// if it is set, and otherwise a named X or Wayland display does. With none of these set, the
// result is false, matching EnsureApplication's choice of offscreen.
bool QtDialogs::CanShow() const {
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr) {
        return !NamedPlatformHasNoScreen(QGuiApplication::platformName().toUtf8().constData());
    }
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    if (platform != nullptr && *platform != '\0') return !NamedPlatformHasNoScreen(platform);
    return Set("DISPLAY") || Set("WAYLAND_DISPLAY");
}

QApplication* EnsureApplication() {
    if (QCoreApplication::instance() != nullptr) {
        // An application of another kind yields null, and callers such as Ask then show nothing.
        return qobject_cast<QApplication*>(QCoreApplication::instance());
    }
    // With no desktop to show on, windows and dialogs still exist offscreen: an unattended
    // station never fails for want of a screen.
    if (!Set("QT_QPA_PLATFORM") && !Set("DISPLAY") && !Set("WAYLAND_DISPLAY")) {
        // Must be set before the QApplication is built, since the platform is chosen when it is
        // made.
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    // Lives until the program ends: Qt keeps pointers to argc and argv.
    static int argc = 1;
    static char name[] = "orvi";
    static char* argv[] = {name, nullptr};
    // Made once and never deleted; later calls return the same object.
    static QApplication* app = new QApplication(argc, argv);
    UseDecimalPoint();  // Qt has just taken the desktop's locale for the C library
    return app;
}

// For example, the label "Text files (*.txt)" with patterns {"*.txt", "*.*"} becomes "Text files
// (*.txt *)". A label ending in ")" but holding no "(" keeps its text.
std::vector<std::string> QtNameFilters(const std::vector<common::console::FileFilter>& filters) {
    std::vector<std::string> result;
    for (const common::console::FileFilter& filter : filters) {
        std::string label = filter.label;
        // A label that already shows its patterns in parentheses gets them from the list.
        if (!label.empty() && label.back() == ')') {
            const auto open = label.rfind('(');
            if (open != std::string::npos) label.erase(open);
        }
        while (!label.empty() && label.back() == ' ') label.pop_back();
        std::string patterns;
        for (const std::string& pattern : filter.patterns) {
            if (!patterns.empty()) patterns += ' ';
            patterns += pattern == "*.*" ? "*" : pattern;
        }
        result.push_back(label + " (" + patterns + ")");
    }
    return result;
}

// Folder requests show only directories, and other requests accept only an existing file under the
// name filters. Both are read-only. A cancel, an empty selection or no widget application gives
// nothing.
std::optional<std::string> QtDialogs::Ask(const common::console::Request& request) {
    if (EnsureApplication() == nullptr) return std::nullopt;
    QFileDialog dialog(nullptr, QString::fromStdString(request.title),
                       QString::fromStdString(request.startFolder));
    if (request.kind == common::console::Request::Kind::Folder) {
        dialog.setFileMode(QFileDialog::Directory);
        dialog.setOption(QFileDialog::ShowDirsOnly);
    } else {
        dialog.setFileMode(QFileDialog::ExistingFile);
        QStringList names;
        for (const std::string& filter : QtNameFilters(request.filters)) {
            names << QString::fromStdString(filter);
        }
        dialog.setNameFilters(names);
    }
    dialog.setOption(QFileDialog::ReadOnly);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    const QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty()) return std::nullopt;
    // QFile::encodeName gives the path in the local file-name encoding.
    return QFile::encodeName(chosen.first()).toStdString();
}

// The objects are static so the registered pointers stay valid for the program's life; a repeated
// call registers the same objects again.
void UseQtDialogs() {
    static QtDialogs qtDialogs;
    static KitScriptAnswers scriptAnswers;
    common::console::RegisterGuiDialogs(&qtDialogs);
    common::console::RegisterScriptedAnswers(&scriptAnswers);
    os::SetPromptAsker(&AskPromptInInputBox);
}

}  // namespace forms
