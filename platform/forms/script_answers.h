#pragma once
// Dialog answers from the kit's input script (ORVI_INPUT_SCRIPT), so that tests and unattended
// runs answer the file and folder dialogs the way they answer prompts.
#include <string>

#include "common/console/dialogs.h"

namespace forms {

class KitScriptAnswers : public common::console::ScriptedAnswers {
public:
    bool Active() const override;
    std::string Answer(const common::console::Request& request) override;
};

}  // namespace forms
