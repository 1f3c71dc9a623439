#pragma once
// What Duskwatch's handlers ask of its window: captions of its controls by name, the error
// box of a Critical Error, and the end of the program. The Qt window provides it; the start-up
// and the handlers never touch Qt themselves.
#include <cstdint>
#include <string>

namespace scheduler {

class DuskwatchView {
public:
    virtual ~DuskwatchView() = default;
    virtual void SetCaption(const std::string& control, const std::string& text) = 0;
    virtual std::string Caption(const std::string& control) const = 0;
    // Shows or hides a control; a view without that control ignores it.
    virtual void SetVisible(const std::string& /*control*/, bool /*visible*/) {}
    // A progress bar's range and position (bytes may pass 2 GB: the view scales them).
    virtual void SetProgress(const std::string& /*control*/, int64_t /*minimum*/, int64_t /*maximum*/,
                             int64_t /*position*/) {}
    // Paints the window now, without handling its input or timers (a transfer in progress must
    // not let a timer's handler run inside it).
    virtual void Repaint() {}
    // An error box (error icon, buttons OK and Cancel); whatever is pressed, it returns.
    virtual void ErrorBox(const std::string& text) = 0;
    // Ends the process at once with the code.
    [[noreturn]] virtual void Halt(int exitCode) = 0;
};

}  // namespace scheduler
