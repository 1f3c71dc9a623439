// The text of a CAL file, as another station or a person may have written it: any text is read
// or refused with a reason, and never read past the record's star table.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "common/cal_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    CALrecord cal;
    common::CALcameraParameters camera;
    std::string error;
    const common::CALparseStatus status = common::ParseCALtext(text, cal, camera, &error);
    if (status == common::CALparseStatus::Malformed && error.empty()) std::abort();
    return 0;
}
