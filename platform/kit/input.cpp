/*
 * Serves the kit's one key queue: each call pumps pending window events and script input into the
 * shared state before it looks at the queue.
 */
#include "platform/kit/input.h"

#include "platform/kit/input_script.h"
#include "platform/kit/kit_state.h"
#include "platform/kit/window.h"
#include "base/clock.h"
#include "base/console.h"

namespace kit {

bool KeyHit() {
    detail::Pump();
    detail::KitState& state = detail::State();
    if (!state.keys.empty()) return true;
    InputScript* script = ActiveInputScript();
    // A script that has run out, with no other input waiting, can never supply a key, so the
    // program is ended rather than polled forever.
    if (script != nullptr && script->RunOut() && !detail::AnyInputWaiting()) InputScriptRanOut(*script, "a key");
    return false;
}

int GetKey() {
    for (;;) {
        detail::Pump();
        detail::KitState& state = detail::State();
        if (!state.keys.empty()) {
            int key = state.keys.front();
            state.keys.pop_front();
            return key;
        }
        // The ending check runs before each 10 ms sleep, so the loop cannot wait on sources that
        // can never answer.
        detail::EndIfNothingCanAnswer("a key", true);
        os::SleepMs(10.0);
    }
}

std::optional<int> ReadKey() {
    if (!KeyHit()) return std::nullopt;
    return GetKey();
}

void FlushKeys() {
    detail::Pump();
    detail::State().keys.clear();
}

Window* FocusedWindow() { return detail::State().focus; }

void SetConsoleTitle(const std::string& title) { os::SetConsoleTitle(title); }

void MoveConsole(int, int, int, int) {}

// A null focus stands for the terminal.
void BringConsoleToFront() { detail::State().focus = nullptr; }

}  // namespace kit
