#pragma once
// Turns the bytes a terminal sends into the key codes the kit's windows give: DEL (127, what
// most terminals send for Backspace) becomes Backspace (8), LF becomes ENTER (13), and the
// escape sequences of arrows, function and editing keys give no key at all, as those keys give
// none in a kit window. A lone ESC stays 27.
//
// A sequence may arrive split across reads: the decoder keeps what it has seen. An ESC that
// ends a read is held until the next read shows whether a sequence follows; a read that brings
// nothing (Idle) lets a held lone ESC through.
#include <vector>

namespace kit {

class TerminalKeyDecoder {
public:
    // Keys for the bytes read, appended to `keys`.
    void Feed(const unsigned char* bytes, long count, std::vector<int>& keys);
    // Nothing more arrived: a held ESC is a key of its own.
    void Idle(std::vector<int>& keys);

private:
    enum class State { Plain, Escape, Csi, CsiBracket, Ss3 };
    State state_ = State::Plain;
};

}  // namespace kit
