#pragma once
// Private to the kit: the process-wide state that windows, the key queue and the event pump
// share. Everything here runs on the one thread that called the kit first.
#include <deque>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <QColor>
#include <QFont>
#include <QImage>

#include "platform/kit/window.h"

class QApplication;
class QWidget;

namespace kit {

class KitView;

struct Window::Impl {
    QImage image;  // the truth: what the drawing calls wrote
    std::string title;
    QColor pen = Qt::black;
    int penWidth = 1;
    QColor brush = Qt::white;
    QFont font;
    std::deque<std::pair<int, int>> clicks;
    int serial = 0;                 // 1 for the first window made, 2 for the next...
    std::unique_ptr<KitView> view;    // shows the image, feeds keys and clicks
};

namespace detail {

struct KitState {
    QApplication* app = nullptr;
    std::thread::id owner;
    bool offscreen = false;
    std::vector<Window*> windows;  // in order of making
    std::deque<int> keys;
    Window* focus = nullptr;       // null: the terminal
    double lastPump = -1.0;        // os::ClockSeconds of the last pump
    int windowsMade = 0;
};

// The state, making the Qt application on first use; ends the program when called from a
// thread other than the first caller's.
KitState& State();

// Runs Qt's pending events and takes due input (script, terminal). MaybePump does so only when
// the last pump is 20 ms or more ago, so that drawing loops do not pay for it on every call.
void Pump();
void MaybePump();

// True when a key or a click waits in any queue.
bool AnyInputWaiting();

// The Qt window that shows a kit window (for the kit's own tests of the display side).
QWidget* ViewOf(Window& window);

// For a wait that its own queue cannot yet satisfy: ends the program when nothing can ever
// answer it (the script has run out, its next entry is an answer or a click in a window that
// does not exist, or there is neither script nor terminal nor display). `terminalCounts` tells
// whether terminal keys could answer the wait.
void EndIfNothingCanAnswer(const std::string& what, bool terminalCounts);

}  // namespace detail
}  // namespace kit
