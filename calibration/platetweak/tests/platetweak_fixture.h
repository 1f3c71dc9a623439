#pragma once
// platetweak's test camera: a still block of the simulated sky, the sky's star catalog in the
// working folder and CAL files of the sky's own (truth) plate, perhaps disturbed.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "lib/calibration/plate_fits.h"
#include "lib/calibration/tests/sky_field.h"
#include "lib/calibration/tests/truth_plates.h"
#include "common/cal/plate_model.h"
#include "platform/grabbers/sky/sky_ff_file.h"
#include "platform/grabbers/sky/sky_plate.h"
#include "tests/support/files.h"
#include "tests/support/station/cal_files.h"

namespace platetweak_test {

namespace fs = std::filesystem;
namespace sky = grabbers::sky;

constexpr int64_t kStart = 1797217200000LL;  // 2026-12-14 03:00:00 UT, the FF block's start
constexpr int64_t kDay = 86400000LL;
inline const char* const kFFname = "FF_000042_20261214_030000_000_0000000.bin";
inline const char* const kNewCal = "CAL_000042_20261214_030004_283.txt";  // the block's middle

inline sky::SkyConfig Config() { return caltest::SkyFieldConfig(); }

inline const sky::SkyCalSite kSite{75.0, 45.0, 0.2};

// A sky the camera may stand under: what the simulator draws and the site its CAL files name.
struct TestSky {
    sky::SkyConfig config = Config();
    sky::SkyCalSite site = kSite;
};

// How a previous calibration is disturbed before it is written: its centre moved along the sky
// (degrees north and east), the model turned (degrees) and scaled.
struct Disturbance {
    double northDeg = 0.0, eastDeg = 0.0;
    double rotDeg = 0.0;
    double scale = 1.0;
};

// The truth plate of the sky calibrated at a time, disturbed, written as a CAL file; its path.
inline std::string WriteCal(const fs::path& folder, int64_t unixMs, const Disturbance& d = {},
                            double frameRate = -1.0, const TestSky& under = {}) {
    const sky::SkyConfig& c = under.config;
    auto cal = std::make_unique<common::cal::CALrecord>(sky::SkyPlateCalRecord(sky::SkyChannelPlate(c, 0, unixMs), 42, unixMs,
                                                                               frameRate < 0.0 ? c.frameRate : frameRate, under.site));
    cal->raCenterDeg += d.eastDeg / std::cos(cal->decCenterDeg * caltest::kPi / 180.0);
    cal->decCenterDeg += d.northDeg;
    if (d.rotDeg != 0.0) calibration::Rotate_Plate_Coefs(d.rotDeg, *cal);
    for (int k = 1; k < 10; ++k) {
        cal->Xcoef[k] *= d.scale;
        cal->Ycoef[k] *= d.scale;
    }
    cal->plateScaleArcmin *= d.scale;
    common::cal::CALcameraParameters camera;
    camera.cameraDescription = "Simulated camera";
    camera.lensDescription = "Simulated lens";
    camera.spectralV = 1.0;
    camera.gamma = 1.0;
    std::string error;
    const std::string path = station_maker::WriteCalFile(folder.string(), *cal, camera, &error);
    EXPECT_FALSE(path.empty()) << error;
    return path;
}

// The same with the centre moved in RA and Dec by the given degrees.
inline std::string WriteCal(const fs::path& folder, int64_t unixMs, double dRaDeg, double dDecDeg = 0.0,
                            double rotDeg = 0.0, double frameRate = -1.0) {
    sky::SkyConfig c = Config();
    const double decDeg = sky::SkyChannelPlate(c, 0, unixMs).centreDecDeg;
    return WriteCal(folder, unixMs, {dDecDeg, dRaDeg * std::cos(decDeg * caltest::kPi / 180.0), rotDeg, 1.0},
                    frameRate);
}

// The sky's own plate at the middle of the FF block that starts then, as a CAL record.
inline common::cal::CALrecord TruthAtTheBlock(const TestSky& under = {}, int64_t blockStart = kStart) {
    const sky::SkyConfig& c = under.config;
    const int64_t middle = sky::SkyBlockMiddleUnixMs(blockStart, c.frameRate);
    return sky::SkyPlateCalRecord(sky::SkyChannelPlate(c, 0, middle), 42, middle, c.frameRate, under.site);
}

// The controller's reading of the log: the last line that holds "Camera", runs of blanks made
// one, split at blanks.
inline std::vector<std::string> LastCameraLine(const fs::path& log) {
    std::istringstream lines(test_support::ReadAll(log));
    std::string line, last;
    while (std::getline(lines, line))
        if (line.find("Camera") != std::string::npos) last = line;
    if (!last.empty() && last.back() == '\r') last.pop_back();
    std::istringstream words(last);
    std::vector<std::string> fields;
    for (std::string w; words >> w;) fields.push_back(w);
    return fields;
}

}  // namespace platetweak_test
