#pragma once
// The console form of the dialogs (see common/console/dialogs.h): a prompt on stdout, the answer read
// as one line from stdin.
#include <optional>
#include <string>

#include "common/console/dialogs.h"

namespace common::console {

// Asks until an existing file or folder is named; nothing on an empty line, at the end of the
// input, or when piped answers do not come within kPipedAnswerSeconds.
std::optional<std::string> AskOnConsole(const Request& request);

}  // namespace common::console
