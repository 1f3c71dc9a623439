// FF file names as read from detection files and folder listings: any text is a name or not,
// and a name's fields are what its characters say.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "common/ff/ff_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    for (bool older : {false, true}) {
        const auto fields = common::ff::ParseFFName(text, older);
        // A name is never accepted at a length other than the two forms'.
        if (fields && text.size() != 41 && !(older && text.size() == 37)) std::abort();
    }
    return 0;
}
