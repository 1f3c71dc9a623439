#include "tests/station/station_maker.h"

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "platform/grabbers/sky/sky_cal_file.h"
#include "platform/grabbers/sky/sky_stars.h"
#include "platform/grabbers/sky/sky_config.h"
#include "platform/os/clock.h"

namespace station {
namespace {

namespace fs = std::filesystem;

template <typename... Args>
std::string Text(const char* format, Args... args) {
    char text[512];
    std::snprintf(text, sizeof text, format, args...);
    return text;
}

bool WriteText(const fs::path& path, const std::string& text, std::string* error) {
    std::ofstream out(path, std::ios::binary);
    out << text;
    if (!out) *error = "cannot write " + path.string();
    return static_cast<bool>(out);
}

}  // namespace

bool MakeStation(const StationSpec& spec, std::string* error) {
    std::error_code ec;
    const fs::path root(spec.folder);
    const fs::path cal = root / "ORVI" / "Cal";
    const fs::path bin = root / "bin";
    fs::create_directories(cal, ec);
    fs::create_directories(bin, ec);
    if (!fs::is_directory(cal) || !fs::is_directory(bin)) {
        *error = "cannot make the folders of " + spec.folder;
        return false;
    }
    const bool pal = spec.videoFormat == 1 || spec.videoFormat == 3;
    const double rate = pal ? 25.0 : 30.0;

    std::string sites = "Camera  Lat(deg)  Lon(deg,+W)  Height(km)  File  Code  Station\r\n"
                        "-------------------------------------------------------------\r\n";
    for (int camera : spec.cameras) {
        sites += Text("%06d %.4f %.4f 0.250 cam%06d.txt SIM Simulated Station\r\n", camera, spec.latitudeDeg,
                      spec.longitudeWestDeg, camera);
        std::string params = Text(
            "Camera = Simulated 2255 camera %06d\r\nLens = 12 mm\r\nFrame rate (Hz) = %.2f\r\nFocal length (mm) = 12\r\n"
            "Focal ratio = 1.2\r\nPixel pitch H (um) = 8.6\r\nPixel pitch V (um) = 8.3\r\nB = 1\r\nV = 1\r\nR = 1\r\n"
            "I = 1\r\nVignetting (deg/pix) = 0\r\nGamma = 1\r\n",
            camera, rate);
        if (!WriteText(cal / Text("cam%06d.txt", camera), params, error)) return false;
    }
    if (!WriteText(cal / "CameraSites.txt", sites, error)) return false;

    // The plate of each channel as the simulated 2255 draws it (same settings, same size).
    grabbers::sky::SkyConfig sky = grabbers::sky::ApplySkyEnvironment(grabbers::sky::SkyConfig{});
    sky.rows = pal ? 576 : 480;
    sky.cols = pal ? 704 : 640;
    sky.frameRate = rate;
    sky.cameras.assign(spec.cameras.begin(), spec.cameras.end());
    grabbers::sky::SkyCalSite site{spec.longitudeWestDeg, spec.latitudeDeg, 0.25};
    const int64_t calibrated = os::UnixMillisecondsUTC() - 3600 * 1000;
    for (int c = 0; c < 4; ++c) {
        if (grabbers::sky::WriteSkyCalFile(cal.string() + "/", sky, c, calibrated, site, error).empty()) return false;
    }

    // The star catalog of the calibration programs, whose working folder is the station folder.
    if (!grabbers::sky::WriteSkyCatalog((root / "ORVI" / "STARS8TH_VBVRI.txt").string(), sky.seed, sky.starDensity,
                                        error))
        return false;

    std::string dongles = Text(
        "Frame rate = %d\r\nRows = %d\r\nCols = %d\r\nFrames per FF file = %d\r\nConnection type = 0\r\n"
        "Video format 0 NTSC 1 PAL = %d\r\nRed blue swap = 0\r\nVertical flip = 0\r\n",
        static_cast<int>(rate), sky.rows, sky.cols, spec.framesPerFF, spec.videoFormat);
    if (!WriteText(bin / "DonglesConfig.txt", dongles, error)) return false;
    std::string reprocess = "Version = 1.6\r\n";
    for (int i = 1; i <= 3; ++i) reprocess += Text("Int%d = %d\r\n", i, i);
    for (int i = 1; i <= 5; ++i) reprocess += Text("Real%d = %d.5\r\n", i, i);
    reprocess += "Int9 = 0\r\nInterleave = 2\r\nReal11 = 1.0\r\nInt12 = 1\r\nL1 = 1\r\nL2 = 2\r\nL3 = 3\r\nL4 = 4\r\n";
    if (!WriteText(bin / "ReprocessParameters.txt", reprocess, error)) return false;
    if (!WriteText(bin / "LASTSETTINGS.txt", "Simulated station settings\r\n", error)) return false;

    for (const char* program : {"grab2255", "spotter"}) {
        fs::copy_file(fs::path(spec.programsFrom) / program, bin / program, fs::copy_options::overwrite_existing, ec);
        if (ec) {
            *error = Text("cannot copy %s from %s: %s", program, spec.programsFrom.c_str(), ec.message().c_str());
            return false;
        }
    }
    return true;
}

}  // namespace station
