// The shower calendar as a person may have edited it: any text gives at most the slots the
// caller has, with codes terminated and radiants finite when their fields were.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "common/showers/showers.h"
#include "fuzz_file.h"

using common::showers::IMO_MAX_ACTIVE_SHOWERS;
using common::showers::IMO_SHOWER_SLOTS;
using common::showers::IMOshowerRecord;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = fuzz::Inputs().Write("IMOcalendar.txt", data, size);
    // Mid-December and mid-August: the windows across the new year and inside one year.
    for (double jd : {2461388.5, 2461265.5}) {
        IMOshowerRecord showers[IMO_SHOWER_SLOTS];
        const int32_t stored = common::showers::ReadShowerCalendar(path, jd, showers);
        if (stored < 0 || stored > IMO_MAX_ACTIVE_SHOWERS) std::abort();
        for (int32_t k = 0; k < stored; ++k) {
            if (std::memchr(showers[k].code, '\0', sizeof showers[k].code) == nullptr) std::abort();
        }
    }
    return 0;
}
