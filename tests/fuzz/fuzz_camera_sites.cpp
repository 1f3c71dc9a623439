// CameraSites.txt as a person may have edited it: every row is read or the reading stops at the
// first line that is no camera row; a row out of its bounds is refused naming the file. A row
// naming a parameter file outside the folder, or out of its bounds, ends the program on purpose
// (handled): the readers run only on inputs whose named files are bare names (those are then
// written, so that the readers find them), the whole-file reader only when no row is refused.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "common/station/camera_sites.h"
#include "common/text/path_utils.h"
#include "fuzz_file.h"

using common::station::CameraSiteRecord;
using common::station::CameraSiteRow;
using common::station::ReadCameraSiteRows;
using common::station::ReadSiteFileAllCameras;
using common::station::SiteStatus;
using common::station::TryReadSiteFile4Camera;
using common::text::IsBareFileName;

namespace {

const char kSitesName[] = "CameraSites.txt";
const char kCameraFile[] =
    "Camera = Fuzz camera\nLens = 6 mm\nFrame rate = 25\nFocal length = 6\nFocal ratio = 1.2\n"
    "Pitch H = 8.6\nPitch V = 8.3\nB = 0.1\nV = 0.5\nR = 0.3\nI = 0.1\nVignetting = 0.0005\nGamma = 1.0\n";

bool Writable(const std::string& name) {
    return IsBareFileName(name) && name != kSitesName && name.size() < 200 && name.find('\0') == std::string::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const fuzz::InputFolder& inputs = fuzz::Inputs();
    const std::string sites = inputs.Write(kSitesName, data, size);
    std::vector<CameraSiteRow> rows;
    if (!ReadCameraSiteRows(sites, rows)) std::abort();  // it was just written

    std::vector<std::string> written;
    for (const CameraSiteRow& row : rows) {
        if (!Writable(row.parameterFile)) return 0;
        written.push_back(inputs.Write(row.parameterFile, kCameraFile));
    }
    bool refused = false;
    for (const CameraSiteRow& row : rows) {
        CameraSiteRecord site;
        std::string message;
        const SiteStatus status = TryReadSiteFile4Camera(row.camera, sites, site, &message);
        if (status == SiteStatus::Ok) {
            if (site.camera != row.camera) std::abort();
        } else if (status == SiteStatus::RowRefused && message.find(sites) != std::string::npos) {
            refused = true;
        } else {
            std::abort();
        }
    }
    if (!refused) {
        const std::vector<CameraSiteRecord> cameras = ReadSiteFileAllCameras(sites);
        if (cameras.empty() != rows.empty()) std::abort();
    }
    std::error_code ignored;
    for (const std::string& path : written) std::filesystem::remove(path, ignored);
    return 0;
}
