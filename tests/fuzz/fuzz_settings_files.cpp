// The station's settings files (capture settings, reprocessing parameters, a camera's parameter
// file) as a person may have edited them: any text is read, a value that does not scan keeps its
// default, and nothing ends the program once the file opens; a camera file whose frame rate is
// out of its bounds is refused naming the file.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "common/station/camera_sites.h"
#include "common/station/capture_settings.h"
#include "common/station/reprocess_parameters.h"
#include "fuzz_file.h"

using common::station::CameraSiteRecord;
using common::station::CaptureSettings;
using common::station::ReadDonglesConfig;
using common::station::ReadReprocessParameters;
using common::station::ReadSettings2255;
using common::station::SiteStatus;
using common::station::TryReadSiteFile4Camera;
using common::station::ReprocessParameterRecord;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const fuzz::InputFolder& inputs = fuzz::Inputs();

    const std::string settings = inputs.Write("DonglesConfig.txt", data, size);
    CaptureSettings dongles, grabber;
    ReadDonglesConfig(dongles, settings.substr(0, settings.size() - 4));
    ReadSettings2255(grabber, settings.substr(0, settings.size() - 4));

    ReprocessParameterRecord parameters;
    ReadReprocessParameters(inputs.Write("ReprocessParameters.txt", data, size), parameters);

    // The sites file is fixed; the camera parameter file it names is the input.
    inputs.Write("camfuzz.txt", data, size);
    const std::string sites = inputs.Write(
        "CameraSites.txt",
        "header one\nheader two\n000123  45.0  -75.5  0.120  camfuzz.txt  ABC  Fuzz Place\n");
    CameraSiteRecord site;
    std::string message;
    const SiteStatus status = TryReadSiteFile4Camera(123, sites, site, &message);
    if (status != SiteStatus::Ok &&
        !(status == SiteStatus::CameraFileRefused && message.find("camfuzz.txt") != std::string::npos))
        std::abort();
    return 0;
}
