/*
 * Relays keys that the window kit reads into a pipe whose read end the session reads. This happens
 * when an input script is set or standard input is a terminal; otherwise the session reads
 * standard input itself.
 */
#include "lib/capture_display/key_relay.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/kit/input.h"

namespace capture {

KeyRelay::KeyRelay() {
    const char* script = std::getenv("ORVI_INPUT_SCRIPT");
    bool viaKit = (script != nullptr && *script != '\0') || isatty(STDIN_FILENO);
    if (viaKit && pipe2(fds_, O_CLOEXEC) == 0) {
        // The write end is non-blocking, so a full pipe makes the write fail and ends Pump's loop
        // instead of stalling it.
        fcntl(fds_[1], F_SETFL, fcntl(fds_[1], F_GETFL) | O_NONBLOCK);
    } else {
        fds_[0] = fds_[1] = -1;
    }
}

KeyRelay::~KeyRelay() {
    for (int fd : fds_)
        if (fd >= 0) close(fd);
}

int KeyRelay::Descriptor() const { return fds_[0] >= 0 ? fds_[0] : STDIN_FILENO; }

void KeyRelay::Pump() {
    if (fds_[1] < 0) return;
    while (std::optional<int> key = kit::ReadKey()) {
        if (onKey_) onKey_(*key);
        unsigned char byte = static_cast<unsigned char>(*key == 13 ? '\r' : *key);
        if (write(fds_[1], &byte, 1) != 1) break;
    }
}

}  // namespace capture
