#pragma once
// The Qt form of the common file and folder dialogs (common/console/dialogs.h), shown when a display
// is there. Programs that link the forms get it registered automatically.
#include <optional>
#include <string>
#include <vector>

#include "common/console/dialogs.h"

class QApplication;

namespace forms {

class QtDialogs : public common::console::GuiDialogs {
public:
    bool CanShow() const override;
    std::optional<std::string> Ask(const common::console::Request& request) override;
};

// Registers one QtDialogs for the common dialog routines, and the kit's input script as the
// first to answer them, and the input box for the console's prompts (idempotent).
void UseQtDialogs();

// The program's QApplication, made on first use when the program has none yet (a console
// program that opens a dialog). Nothing when a non-widget application object already exists.
QApplication* EnsureApplication();

// Qt name filters for the request's filters: "label (patterns)", with "*.*" as "*" (every
// file, as on the station's original file system).
std::vector<std::string> QtNameFilters(const std::vector<common::console::FileFilter>& filters);

}  // namespace forms
