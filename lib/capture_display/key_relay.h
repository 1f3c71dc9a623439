#pragma once
// Keys for a capture program with kit windows. The session reads its keys (CTRL-P, ENTER) from a
// descriptor. When the keys come through the window kit (a terminal the kit reads, or an input
// script), the relay passes them on through a pipe of its own, and shows each to the program
// first (the selection keys); keys piped into standard input are read by the session directly.
#include <functional>

namespace capture {

class KeyRelay {
public:
    KeyRelay();
    ~KeyRelay();
    KeyRelay(const KeyRelay&) = delete;
    KeyRelay& operator=(const KeyRelay&) = delete;

    // The descriptor the session reads its keys from.
    int Descriptor() const;
    // Passes the keys waiting in the kit on to the session, each shown to onKey first.
    void Pump();
    void SetKeyHook(std::function<void(int key)> onKey) { onKey_ = std::move(onKey); }

private:
    int fds_[2] = {-1, -1};
    std::function<void(int)> onKey_;
};

}  // namespace capture
