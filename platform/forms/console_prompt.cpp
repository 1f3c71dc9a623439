#include "platform/forms/console_prompt.h"

#include <cerrno>

#include "platform/forms/message_dialogs.h"
#include "platform/forms/qt_dialogs.h"
#include "platform/kit/input_script.h"

namespace forms {

std::optional<std::string> AskPromptInInputBox(const std::string& prompt) {
    const size_t first = prompt.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return std::nullopt;
    const std::string question = prompt.substr(first, prompt.find_last_not_of(" \t\r\n") - first + 1);
    // A person on a display needs the application object first; a script needs none.
    if (kit::ActiveInputScript() == nullptr && QtDialogs().CanShow() && EnsureApplication() == nullptr) {
        return std::nullopt;
    }
    return InputQuery(program_invocation_short_name, question, "");
}

}  // namespace forms
