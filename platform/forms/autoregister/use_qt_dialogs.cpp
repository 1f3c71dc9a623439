// Part of every program that links the forms (an interface source of orvi_forms): registers the
// Qt dialogs and the input box for the console's prompts before main runs, and pulls their object file out of the static library.
#include "platform/forms/qt_dialogs.h"

namespace {
const bool qtDialogsRegistered = (forms::UseQtDialogs(), true);
}  // namespace
