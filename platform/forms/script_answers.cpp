/*
 * Lets the dialogs take their answers from the kit's active input script, asking for each answer
 * by the request's title.
 */
#include "platform/forms/script_answers.h"

#include "platform/kit/input_script.h"

namespace forms {

bool KitScriptAnswers::Active() const { return kit::ActiveInputScript() != nullptr; }

std::string KitScriptAnswers::Answer(const common::console::Request& request) {
    return kit::NextScriptAnswer(request.title);
}

}  // namespace forms
