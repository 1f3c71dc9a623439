#pragma once
// What Duskwatch's handlers ask of its window: captions of its controls by name, the error
// box of a Critical Error, and the end of the program. The Qt window provides it; the start-up
// and the handlers never touch Qt themselves.
#include <string>

namespace scheduler {

class DuskwatchView {
public:
    virtual ~DuskwatchView() = default;
    virtual void SetCaption(const std::string& control, const std::string& text) = 0;
    virtual std::string Caption(const std::string& control) const = 0;
    // An error box (error icon, buttons OK and Cancel); whatever is pressed, it returns.
    virtual void ErrorBox(const std::string& text) = 0;
    // Ends the process at once with the code.
    [[noreturn]] virtual void Halt(int exitCode) = 0;
};

}  // namespace scheduler
