/*
 * Builds a simulated station folder tree for tests: ORVI/Cal with the camera sites, one parameter
 * file per camera and sky calibration files, ORVI with a star catalog and shower calendar, and bin
 * with settings files and the programs copied in. MakeStation and MakeGrabberStation both make the
 * folders first and fail at once when they are missing. They then write the sites through
 * WriteSites, the calibration files through WriteSkyCalFile and the program settings through
 * WriteProgramSettings, and copy programs last. The first failing writer stops the build and
 * returns false with the reason in the shared error string. MakeStation derives frame size and
 * rate from the video format, while MakeGrabberStation takes them from its spec and may calibrate
 * only some cameras.
 */
#include "tests/station/station_maker.h"

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "platform/grabbers/sky/sky_cal_file.h"
#include "platform/grabbers/sky/sky_stars.h"
#include "platform/grabbers/sky/sky_config.h"
#include "base/clock.h"

namespace station {
namespace {

namespace fs = std::filesystem;

// Formats into a fixed 512-byte buffer; snprintf cuts longer results to 511 characters, so every
// format used here must stay short.
template <typename... Args>
std::string Text(const char* format, Args... args) {
    char text[512];
    std::snprintf(text, sizeof text, format, args...);
    return text;
}

// Binary mode keeps the "\r\n" line ends exactly as given. The stream's state after the write
// decides the result, and the error is set only on failure.
bool WriteText(const fs::path& path, const std::string& text, std::string* error) {
    std::ofstream out(path, std::ios::binary);
    out << text;
    if (!out) *error = "cannot write " + path.string();
    return static_cast<bool>(out);
}


// CameraSites.txt and one camera parameter file per camera.
bool WriteSites(const fs::path& cal, const std::vector<int>& cameras, double latitudeDeg, double longitudeWestDeg,
                double rate, const char* cameraKind, std::string* error) {
    std::string sites = "Camera  Lat(deg)  Lon(deg,+W)  Height(km)  File  Code  Station\r\n"
                        "-------------------------------------------------------------\r\n";
    for (int camera : cameras) {
        // One row per camera, its number zero-padded to six digits: camera 101 gives "000101 ...
        // cam000101.txt", naming the parameter file written just below. The height is always 0.250
        // km.
        sites += Text("%06d %.4f %.4f 0.250 cam%06d.txt SIM Simulated Station\r\n", camera, latitudeDeg,
                      longitudeWestDeg, camera);
        std::string params = Text(
            "Camera = Simulated %s %06d\r\nLens = 12 mm\r\nFrame rate (Hz) = %.2f\r\nFocal length (mm) = 12\r\n"
            "Focal ratio = 1.2\r\nPixel pitch H (um) = 8.6\r\nPixel pitch V (um) = 8.3\r\nB = 1\r\nV = 1\r\nR = 1\r\n"
            "I = 1\r\nVignetting (deg/pix) = 0\r\nGamma = 1\r\n",
            cameraKind, camera, rate);
        // Each camera's file is written before CameraSites.txt, so a failure on any camera returns
        // before the sites file exists.
        if (!WriteText(cal / Text("cam%06d.txt", camera), params, error)) return false;
    }
    return WriteText(cal / "CameraSites.txt", sites, error);
}

// ReprocessParameters.txt (interleave 2) and LASTSETTINGS.txt beside the programs.
bool WriteProgramSettings(const fs::path& bin, std::string* error) {
    // Program settings always use interleave 2.
    if (!WriteReprocessParameters(bin.string(), 2, error)) return false;
    return WriteText(bin / "LASTSETTINGS.txt", "Simulated station settings\r\n", error);
}

}  // namespace

// Int1..Int3 take their own index as value and Real1..Real5 take the index plus one half, e.g.
// "Real3 = 3.5". Only Interleave comes from the caller.
bool WriteReprocessParameters(const std::string& programFolder, int interleave, std::string* error) {
    std::string reprocess = "Version = 1.6\r\n";
    for (int i = 1; i <= 3; ++i) reprocess += Text("Int%d = %d\r\n", i, i);
    for (int i = 1; i <= 5; ++i) reprocess += Text("Real%d = %d.5\r\n", i, i);
    reprocess += Text("Int9 = 0\r\nInterleave = %d\r\nReal11 = 1.0\r\nInt12 = 1\r\nL1 = 1\r\nL2 = 2\r\nL3 = 3\r\nL4 = 4\r\n",
                      interleave);
    return WriteText(fs::path(programFolder) / "ReprocessParameters.txt", reprocess, error);
}

bool MakeStation(const StationSpec& spec, std::string* error) {
    std::error_code ec;
    const fs::path root(spec.folder);
    const fs::path cal = root / "ORVI" / "Cal";
    const fs::path bin = root / "bin";
    // Errors from create_directories are dropped into ec; the is_directory check below decides
    // instead, so folders that already exist count as made.
    fs::create_directories(cal, ec);
    fs::create_directories(bin, ec);
    if (!fs::is_directory(cal) || !fs::is_directory(bin)) {
        *error = "cannot make the folders of " + spec.folder;
        return false;
    }
    // Formats 1 and 3 count as PAL (25 Hz, 576 x 704). Any other value gives 30 Hz and 480 x 640.
    const bool pal = spec.videoFormat == 1 || spec.videoFormat == 3;
    const double rate = pal ? 25.0 : 30.0;

    // A cameraFileRate above zero overrides the rate only in the camera parameter files; the sky
    // config and DonglesConfig.txt still use the format's rate.
    if (!WriteSites(cal, std::vector<int>(spec.cameras.begin(), spec.cameras.end()), spec.latitudeDeg,
                    spec.longitudeWestDeg, spec.cameraFileRate > 0.0 ? spec.cameraFileRate : rate, "2255 camera", error))
        return false;

    // The plate of each channel as the simulated 2255 draws it (same settings, same size).
    grabbers::sky::SkyConfig sky = grabbers::sky::ApplySkyEnvironment(grabbers::sky::SkyConfig{});
    sky.rows = pal ? 576 : 480;
    sky.cols = pal ? 704 : 640;
    sky.frameRate = rate;
    // The sky config carries the spec's cameras in their order, as a plain vector.
    sky.cameras.assign(spec.cameras.begin(), spec.cameras.end());
    // Height 0.25 km matches the 0.250 written in CameraSites.txt; longitude (positive west) comes
    // first.
    grabbers::sky::SkyCalSite site{spec.longitudeWestDeg, spec.latitudeDeg, 0.25};
    // Calibration time is one hour before now, in milliseconds (3600 * 1000 = 3,600,000).
    const int64_t calibrated = os::UnixMillisecondsUTC() - 3600 * 1000;
    // Calibration files are written for channels 0..3, four in all, whatever the number of cameras
    // in the spec.
    for (int c = 0; c < 4; ++c) {
        // An empty returned path counts as failure and ends the build.
        if (grabbers::sky::WriteSkyCalFile(cal.string() + "/", sky, c, calibrated, site, error).empty()) return false;
    }

    // The star catalog of the calibration programs, whose working folder is the station folder.
    if (!grabbers::sky::WriteSkyCatalog((root / "ORVI" / "STARS8TH_VBVRI.txt").string(), sky.seed, sky.starDensity,
                                        error))
        return false;

    // The rate is written as a whole number, 25 or 30; the video format number is written back as
    // given.
    std::string dongles = Text(
        "Frame rate = %d\r\nRows = %d\r\nCols = %d\r\nFrames per FF file = %d\r\nConnection type = 0\r\n"
        "Video format 0 NTSC 1 PAL = %d\r\nRed blue swap = 0\r\nVertical flip = 0\r\n",
        static_cast<int>(rate), sky.rows, sky.cols, spec.framesPerFF, spec.videoFormat);
    if (!WriteText(bin / "DonglesConfig.txt", dongles, error)) return false;
    if (!WriteProgramSettings(bin, error)) return false;

    // The shower calendar the confirmation programs read from their working folder.
    std::string calendar =
        "IMO working list of meteor showers\r\n"
        "Code Begin End  SolLong RA Dec dRA dDec  Dist Vg r ZHR Hb He\r\n"
        "----------------------------------------------------------\r\n";
    // Eight showers, each line with the columns of the header above.
    for (const char* line : {
             "QUA 12/28 01/12 283.15 230.0 49.0 0.8 -0.2 3.0 41.0 2.1 120.0 105.0 85.0",
             "LYR 04/14 04/30 32.32 271.0 34.0 1.1 0.0 3.0 49.0 2.1 18.0 105.0 85.0",
             "ETA 04/19 05/28 45.5 338.0 -1.0 0.9 0.4 3.0 66.0 2.4 50.0 115.0 90.0",
             "PER 07/17 08/24 140.0 48.0 58.0 1.35 0.12 3.0 59.0 2.2 100.0 110.0 90.0",
             "ORI 10/02 11/07 208.0 95.0 16.0 0.7 0.1 3.0 66.0 2.5 20.0 115.0 90.0",
             "LEO 11/06 11/30 235.27 152.0 22.0 0.7 -0.4 3.0 71.0 2.5 15.0 120.0 90.0",
             "GEM 12/04 12/20 262.2 112.0 33.0 1.0 -0.15 3.0 35.0 2.6 150.0 100.0 80.0",
             "URS 12/17 12/26 270.7 217.0 76.0 0.0 0.0 3.0 33.0 3.0 10.0 100.0 80.0"}) {
        calendar += std::string(line) + "\r\n";
    }
    // The same calendar goes to bin and to ORVI, because programs may run from either folder.
    if (!WriteText(bin / "IMOcalendar.txt", calendar, error)) return false;
    // The controller starts them from the station folder.
    if (!WriteText(root / "ORVI" / "IMOcalendar.txt", calendar, error)) return false;
    // The confirmation programs, when built, beside the capture program.
    for (const char* program : {"trackvet", "trackreview"}) {
        // Optional programs are copied only when present in programsFrom; a copy error here is not
        // reported.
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

    // grab2255 and spotter are required. copy_file clears ec on success, so earlier optional copy
    // errors do not carry over, and a missing or failed copy fails the station with program,
    // source folder and system reason.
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
    // The cameras go in as given, with the generic "camera" kind, and the rate falls back to the
    // spec's frameRate.
    if (!WriteSites(cal, spec.cameras, spec.latitudeDeg, spec.longitudeWestDeg,
                    spec.cameraFileRate > 0.0 ? spec.cameraFileRate : spec.frameRate, "camera", error))
        return false;
    grabbers::sky::SkyConfig sky = grabbers::sky::ApplySkyEnvironment(grabbers::sky::SkyConfig{});
    sky.rows = spec.rows;
    sky.cols = spec.cols;
    sky.frameRate = spec.frameRate;
    sky.cameras = spec.cameras;
    grabbers::sky::SkyCalSite site{spec.longitudeWestDeg, spec.latitudeDeg, 0.25};
    const int64_t calibrated = os::UnixMillisecondsUTC() - 3600 * 1000;
    // A negative calibrated value means every camera, otherwise the first N. The count is capped
    // at the camera count: 3 cameras with calibrated 5 write 3 files, and calibrated 0 writes
    // none.
    const int withCal = spec.calibrated < 0 ? static_cast<int>(spec.cameras.size()) : spec.calibrated;
    for (int c = 0; c < withCal && c < static_cast<int>(spec.cameras.size()); ++c)
        if (grabbers::sky::WriteSkyCalFile(cal.string() + "/", sky, c, calibrated, site, error).empty()) return false;
    if (!WriteProgramSettings(bin, error)) return false;
    // Every listed program is required; the first copy that fails ends the build.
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
