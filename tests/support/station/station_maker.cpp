#include "tests/support/station/station_maker.h"

#include <cstdio>
#include <filesystem>

#include "platform/grabbers/sky/sky_cal_file.h"
#include "platform/grabbers/sky/sky_stars.h"
#include "platform/grabbers/sky/sky_config.h"
#include "base/clock.h"
#include "tests/support/station/station_files.h"

namespace station {
namespace {

namespace fs = std::filesystem;

template <typename... Args>
std::string Text(const char* format, Args... args) {
    char text[512];
    std::snprintf(text, sizeof text, format, args...);
    return text;
}

// ReprocessParameters.txt (interleave 2) and LASTSETTINGS.txt beside the programs.
bool WriteProgramSettings(const fs::path& bin, std::string* error) {
    return station::WriteProgramSettings(bin.string(), 2, "Simulated station settings\r\n", error);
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

    SiteSpec sites;
    sites.cameras.assign(spec.cameras.begin(), spec.cameras.end());
    sites.latitudeDeg = spec.latitudeDeg;
    sites.longitudeWestDeg = spec.longitudeWestDeg;
    sites.cameraModel = "Simulated 2255 camera {camera6}";
    sites.frameRate = spec.cameraFileRate > 0.0 ? spec.cameraFileRate : rate;
    if (!WriteSites(cal.string(), sites, error)) return false;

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
    if (!WriteText((bin / "DonglesConfig.txt").string(), dongles, error)) return false;
    if (!WriteProgramSettings(bin, error)) return false;

    // The shower calendar the confirmation programs read from their working folder.
    const std::string calendar = ShowerCalendarText();
    if (!WriteText((bin / "IMOcalendar.txt").string(), calendar, error)) return false;
    // The controller starts them from the station folder.
    if (!WriteText((root / "ORVI" / "IMOcalendar.txt").string(), calendar, error)) return false;
    // The confirmation programs, when built, beside the capture program.
    for (const char* program : {"trackvet", "trackreview"}) {
        if (fs::exists(fs::path(spec.programsFrom) / program))
            fs::copy_file(fs::path(spec.programsFrom) / program, bin / program,
                          fs::copy_options::overwrite_existing, ec);
    }
    // The controller and every program it can start, when built (the outside ones as their
    // stand-ins): the session pipeline's, the tools', and the capture programs and live viewers
    // that CaptureProgram= may name.
    for (const char* program : {"OrviGUI", "platesky", "platefit", "platetweak", "ffsheet", "binaudit", "platerefit",
                                "spotterbatch", "SkyPlot", "clipreel", "showermatch", "scope2255", "grabusb",
                                "scopeusb", "grab812", "grab817"}) {
        if (fs::exists(fs::path(spec.programsFrom) / program))
            fs::copy_file(fs::path(spec.programsFrom) / program, bin / program,
                          fs::copy_options::overwrite_existing, ec);
    }

    for (const char* program : {"grab2255", "spotter"}) {
        fs::copy_file(fs::path(spec.programsFrom) / program, bin / program, fs::copy_options::overwrite_existing, ec);
        if (ec) {
            *error = Text("cannot copy %s from %s: %s", program, spec.programsFrom.c_str(), ec.message().c_str());
            return false;
        }
    }
    return true;
}

bool MakeGrabberStation(const GrabberStationSpec& spec, std::string* error) {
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
    SiteSpec sites;
    sites.cameras = spec.cameras;
    sites.latitudeDeg = spec.latitudeDeg;
    sites.longitudeWestDeg = spec.longitudeWestDeg;
    sites.frameRate = spec.cameraFileRate > 0.0 ? spec.cameraFileRate : spec.frameRate;
    if (!WriteSites(cal.string(), sites, error)) return false;
    grabbers::sky::SkyConfig sky = grabbers::sky::ApplySkyEnvironment(grabbers::sky::SkyConfig{});
    sky.rows = spec.rows;
    sky.cols = spec.cols;
    sky.frameRate = spec.frameRate;
    sky.cameras = spec.cameras;
    grabbers::sky::SkyCalSite site{spec.longitudeWestDeg, spec.latitudeDeg, 0.25};
    const int64_t calibrated = os::UnixMillisecondsUTC() - 3600 * 1000;
    const int withCal = spec.calibrated < 0 ? static_cast<int>(spec.cameras.size()) : spec.calibrated;
    for (int c = 0; c < withCal && c < static_cast<int>(spec.cameras.size()); ++c)
        if (grabbers::sky::WriteSkyCalFile(cal.string() + "/", sky, c, calibrated, site, error).empty()) return false;
    if (!WriteProgramSettings(bin, error)) return false;
    for (const std::string& program : spec.programs) {
        fs::copy_file(fs::path(spec.programsFrom) / program, bin / program, fs::copy_options::overwrite_existing, ec);
        if (ec) {
            *error = Text("cannot copy %s from %s: %s", program.c_str(), spec.programsFrom.c_str(), ec.message().c_str());
            return false;
        }
    }
    return true;
}

}  // namespace station
