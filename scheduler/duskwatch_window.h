#pragma once
// Duskwatch's one window: status labels only (the operator's one input is Alt+S), on the forms
// of platform/forms, and the program that runs it.
#include <string>
#include <vector>

#include "platform/forms/form.h"
#include "scheduler/duskwatch_view.h"

namespace scheduler {

class DuskwatchWindow : public DuskwatchView {
public:
    DuskwatchWindow();

    void SetCaption(const std::string& control, const std::string& text) override;
    std::string Caption(const std::string& control) const override;
    void SetVisible(const std::string& control, bool visible) override;
    void SetProgress(const std::string& control, int64_t minimum, int64_t maximum, int64_t position) override;
    void Repaint() override;
    void ErrorBox(const std::string& text) override;
    [[noreturn]] void Halt(int exitCode) override;

    forms::Form& Form() { return form_; }

private:
    forms::Form form_;
};

// The program: Duskwatch on the current folder (the station folder); it takes no arguments (any
// given are ignored). Returns the exit code.
int RunDuskwatch(const std::vector<std::string>& args);

}  // namespace scheduler
