#include "tests/support/station/station_maker.h"

#include <filesystem>

#include "base/clock.h"
#include "common/text/format.h"
#include "platform/grabbers/sky/sky_cal_file.h"
#include "platform/grabbers/sky/sky_config.h"
#include "platform/grabbers/sky/sky_stars.h"
#include "tests/support/station/grabber_files.h"
#include "tests/support/station/station_files.h"

namespace station_maker {
namespace {

namespace fs = std::filesystem;

// The station's ORVI/Cal/ and bin/ folders, with the camera sites, the CAL files of the sky's
// first `calibrated` channels (calibrated an hour before now) and the program settings.
bool MakeCalAndBin(const fs::path& root, const SiteSpec& sites, const grabbers::sky::SkyConfig& sky, int calibrated,
                   std::string* error) {
    std::error_code ec;
    const fs::path cal = root / "ORVI" / "Cal";
    const fs::path bin = root / "bin";
    fs::create_directories(cal, ec);
    fs::create_directories(bin, ec);
    if (!fs::is_directory(cal) || !fs::is_directory(bin)) {
        *error = "cannot make the folders of " + root.string();
        return false;
    }
    if (!WriteSites(cal.string(), sites, error)) return false;
    const grabbers::sky::SkyCalSite site{sites.longitudeWestDeg, sites.latitudeDeg, 0.25};
    const int64_t calibratedAt = os::UnixMillisecondsUTC() - 3600 * 1000;
    for (int c = 0; c < calibrated && c < static_cast<int>(sky.cameras.size()); ++c)
        if (grabbers::sky::WriteSkyCalFile(cal.string() + "/", sky, c, calibratedAt, site, error).empty()) return false;
    return WriteProgramSettings(bin.string(), 2, "Simulated station settings\r\n", error);
}

// Copies the programs from the build into bin/: every one must be there, or only those built.
bool CopyPrograms(const std::string& from, const std::vector<std::string>& programs, const fs::path& bin,
                  bool required, std::string* error) {
    for (const std::string& program : programs) {
        if (!required && !fs::exists(fs::path(from) / program)) continue;
        std::error_code ec;
        fs::copy_file(fs::path(from) / program, bin / program, fs::copy_options::overwrite_existing, ec);
        if (ec && required) {
            *error = common::text::Format("cannot copy %s from %s: %s", program.c_str(), from.c_str(),
                                          ec.message().c_str());
            return false;
        }
    }
    return true;
}

}  // namespace

bool MakeStation(const StationSpec& spec, std::string* error) {
    const fs::path root(spec.folder);
    const fs::path bin = root / "bin";
    const bool pal = spec.videoFormat == 1 || spec.videoFormat == 3;
    const double rate = pal ? 25.0 : 30.0;

    SiteSpec sites;
    sites.cameras.assign(spec.cameras.begin(), spec.cameras.end());
    sites.latitudeDeg = spec.latitudeDeg;
    sites.longitudeWestDeg = spec.longitudeWestDeg;
    sites.cameraModel = "Simulated 2255 camera {camera6}";
    sites.frameRate = spec.cameraFileRate > 0.0 ? spec.cameraFileRate : rate;
    // The plate of each channel as the simulated 2255 draws it (same settings, same size).
    grabbers::sky::SkyConfig sky = grabbers::sky::ApplySkyEnvironment(grabbers::sky::SkyConfig{});
    sky.rows = pal ? 576 : 480;
    sky.cols = pal ? 704 : 640;
    sky.frameRate = rate;
    sky.cameras = sites.cameras;
    if (!MakeCalAndBin(root, sites, sky, 4, error)) return false;

    // The star catalog of the calibration programs, whose working folder is the station folder.
    if (!grabbers::sky::WriteSkyCatalog((root / "ORVI" / "STARS8TH_VBVRI.txt").string(), sky.seed, sky.starDensity,
                                        error))
        return false;

    const std::string dongles = DonglesConfigText({.frameRate = static_cast<int>(rate),
                                                   .rows = sky.rows,
                                                   .cols = sky.cols,
                                                   .framesPerFF = spec.framesPerFF,
                                                   .videoFormat = spec.videoFormat});
    if (!WriteText((bin / "DonglesConfig.txt").string(), dongles, error)) return false;

    // The shower calendar the confirmation programs read from their working folder.
    const std::string calendar = ShowerCalendarText();
    if (!WriteText((bin / "IMOcalendar.txt").string(), calendar, error)) return false;
    // The controller starts them from the station folder.
    if (!WriteText((root / "ORVI" / "IMOcalendar.txt").string(), calendar, error)) return false;
    // The confirmation programs, when built, beside the capture program; the controller and
    // every program it can start, when built (the outside ones as their stand-ins): the session
    // pipeline's, the tools', the viewers (the FF viewer and the confirmation viewer that
    // ConfirmationProgram= may name), and the capture programs and live viewers that
    // CaptureProgram= may name.
    CopyPrograms(spec.programsFrom,
                 {"trackvet", "trackreview", "OrviGUI", "platesky", "platefit", "platetweak", "ffsheet", "binaudit",
                  "platerefit", "spotterbatch", "SkyPlot", "clipreel", "showermatch", "binglance", "Kolvar_inspect",
                  "scope2255", "grabusb", "scopeusb", "grab812", "scope812", "grab817", "scope817"},
                 bin, false, error);
    return CopyPrograms(spec.programsFrom, {"grab2255", "spotter"}, bin, true, error);
}

bool MakeGrabberStation(const GrabberStationSpec& spec, std::string* error) {
    SiteSpec sites;
    sites.cameras = spec.cameras;
    sites.latitudeDeg = spec.latitudeDeg;
    sites.longitudeWestDeg = spec.longitudeWestDeg;
    sites.frameRate = spec.cameraFileRate > 0.0 ? spec.cameraFileRate : spec.frameRate;
    grabbers::sky::SkyConfig sky = grabbers::sky::ApplySkyEnvironment(grabbers::sky::SkyConfig{});
    sky.rows = spec.rows;
    sky.cols = spec.cols;
    sky.frameRate = spec.frameRate;
    sky.cameras = spec.cameras;
    const int calibrated = spec.calibrated < 0 ? static_cast<int>(spec.cameras.size()) : spec.calibrated;
    if (!MakeCalAndBin(spec.folder, sites, sky, calibrated, error)) return false;
    return CopyPrograms(spec.programsFrom, spec.programs, fs::path(spec.folder) / "bin", true, error);
}

}  // namespace station_maker
