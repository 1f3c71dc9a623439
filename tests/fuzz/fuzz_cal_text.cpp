// A CAL file, as another station or a person may have written it: its text is read or refused
// with a reason, never read past the record's star table, and the file reader that computes the
// inverse fit from it either gives a record or says what is wrong with the file.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "common/cal/cal_file.h"
#include "common/station/camera_sites.h"
#include "common/cal/plate_model.h"
#include "fuzz_file.h"

using common::cal::CALrecord;
using common::cal::TryReadCALfile;
using common::station::CameraSiteRecord;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    CALrecord cal;
    common::cal::CALcameraParameters camera;
    std::string error;
    const common::cal::CALparseStatus status = common::cal::ParseCALtext(text, cal, camera, &error);
    if (status == common::cal::CALparseStatus::Malformed && error.empty()) std::abort();

    const std::string path = fuzz::Inputs().Write("CAL_000123_2024_01_02_03_04_05.txt", data, size);
    CALrecord read;
    CameraSiteRecord site;
    error.clear();
    if (!TryReadCALfile(path, read, site, &error) && error.find(path) == std::string::npos) std::abort();
    return 0;
}
