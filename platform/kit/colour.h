#pragma once
// A colour of the window kit: red, green and blue, 0..255 each.
#include <cstdint>

namespace kit {

struct Colour {
    uint8_t red = 0, green = 0, blue = 0;
    friend bool operator==(const Colour&, const Colour&) = default;
};

}  // namespace kit
