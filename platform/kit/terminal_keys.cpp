#include "platform/kit/terminal_keys.h"

namespace kit {

void TerminalKeyDecoder::Feed(const unsigned char* bytes, long count, std::vector<int>& keys) {
    for (long i = 0; i < count; ++i) {
        const unsigned char b = bytes[i];
        switch (state_) {
            case State::Escape:
                if (b == '[') {
                    state_ = State::Csi;
                    continue;
                }
                if (b == 'O') {
                    state_ = State::Ss3;
                    continue;
                }
                // ESC then something else: the ESC was a key of its own.
                keys.push_back(27);
                state_ = State::Plain;
                break;  // the byte is read as a plain one below
            case State::Csi:
                // Parameters and intermediates (0x20..0x3F) until a final byte (0x40..0x7E);
                // the Linux console's function keys put one more '[' first.
                if (b == '[') {
                    state_ = State::CsiBracket;
                } else if (b >= 0x40 && b <= 0x7E) {
                    state_ = State::Plain;
                } else if (b < 0x20 || b > 0x7E) {
                    state_ = State::Plain;  // not a sequence after all: read the byte plainly
                    break;
                }
                continue;
            case State::CsiBracket:
            case State::Ss3:
                state_ = State::Plain;  // the one byte that ends the sequence
                continue;
            case State::Plain:
                break;
        }
        if (b == 27) {
            state_ = State::Escape;
        } else if (b == 127) {
            keys.push_back(8);
        } else if (b == '\n') {
            keys.push_back(13);
        } else {
            keys.push_back(b);
        }
    }
}

void TerminalKeyDecoder::Idle(std::vector<int>& keys) {
    // A sequence already begun may still be on its way (a slow link): only a bare ESC is let go.
    if (state_ == State::Escape) {
        keys.push_back(27);
        state_ = State::Plain;
    }
}

}  // namespace kit
