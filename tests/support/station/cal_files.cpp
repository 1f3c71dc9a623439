#include "tests/support/station/cal_files.h"

#include <filesystem>

namespace station_maker {

std::string WriteCalFile(const std::string& calFolder, const common::cal::CALrecord& cal,
                         const common::cal::CALcameraParameters& camera, std::string* error,
                         const common::cal::CALphotometricLimits& limits, const std::string& name) {
    const std::string path =
        (std::filesystem::path(calFolder) / (name.empty() ? common::cal::CALfileName(cal) : name)).string();
    return common::cal::WriteCALtext(path, cal, camera, limits, error) ? path : "";
}

}  // namespace station_maker
