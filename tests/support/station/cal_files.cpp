#include "tests/support/station/cal_files.h"

#include <filesystem>

namespace station {

std::string WriteCalFile(const std::string& calFolder, const CALrecord& cal, const common::CALcameraParameters& camera,
                         std::string* error, const common::CALphotometricLimits& limits, const std::string& name) {
    const std::string path =
        (std::filesystem::path(calFolder) / (name.empty() ? common::CALfileName(cal) : name)).string();
    return common::WriteCALtext(path, cal, camera, limits, error) ? path : "";
}

}  // namespace station
