/*
 * Writes the station's text files. WriteText does every write: it makes the parent folders and
 * writes the bytes as given. WriteSites, WriteReprocessParameters and WriteProgramSettings build
 * CR LF text and write it through WriteText. ShowerCalendarText and NightIniText only return text,
 * and SetSitesColumn rewrites an existing CameraSites.txt in place.
 */
#include "tests/support/station/station_files.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <utility>

#include "common/text/format.h"

namespace station_maker {
namespace {

// The folder's path with one '/' at its end.
std::string Slashed(const std::string& folder) {
    // An empty folder stays empty, so names joined to it stay relative to the working folder;
    // "bin" becomes "bin/".
    return folder.empty() || folder.back() == '/' ? folder : folder + "/";
}

// The text with the camera's number in place of "{camera}" and "{camera6}".
std::string ForCamera(std::string text, int camera) {
    using Token = std::pair<std::string, std::string>;
    // For camera 101, "{camera}" becomes "101" and "{camera6}" becomes "000101". Neither token
    // contains the other, so the order of the two passes does not matter.
    for (const auto& [token, value] :
         {Token{"{camera}", std::to_string(camera)}, Token{"{camera6}", common::text::Format("%06d", camera)}}) {
        // The search resumes past the inserted value, so a value can never be rescanned as a
        // token.
        for (size_t at = text.find(token); at != std::string::npos; at = text.find(token, at + value.size()))
            text.replace(at, token.size(), value);
    }
    return text;
}

}  // namespace

bool WriteText(const std::string& path, const std::string& text, std::string* error) {
    const std::filesystem::path folder = std::filesystem::path(path).parent_path();
    std::error_code ec;
    // A failure to make the folders is ignored here; the open below then fails and reports it.
    if (!folder.empty()) std::filesystem::create_directories(folder, ec);
    // Binary mode writes CR LF exactly as given on every platform.
    std::ofstream out(path, std::ios::binary);
    out << text;
    // *error is written only on failure, and it must then point somewhere.
    if (!out) *error = "cannot write " + path;
    return static_cast<bool>(out);
}

bool WriteSites(const std::string& calFolder, const SiteSpec& spec, std::string* error) {
    const std::string folder = Slashed(calFolder);
    // SetSitesColumn skips these two header lines.
    std::string sites = "Camera  Lat(deg)  Lon(deg,+W)  Height(km)  File  Code  Station\r\n"
                        "-------------------------------------------------------------\r\n";
    for (int camera : spec.cameras) {
        const std::string name = ForCamera(spec.name, camera);
        const auto own = spec.latitudeOf.find(camera);
        // Only the latitude can differ per camera; longitude, height and code are shared by all.
        const double latitude = own != spec.latitudeOf.end() ? own->second : spec.latitudeDeg;
        const auto rate = spec.frameRateOf.find(camera);
        // With the defaults, camera 101 gives "000101 45.0000 75.0000 0.250 cam000101.txt SIM
        // Simulated Station". The station name may hold spaces, which is why it comes last, so the
        // word columns before it keep their places.
        sites += common::text::Format("%06d %.*f %.*f %.3f cam%06d.txt %s %s\r\n", camera, spec.decimals, latitude,
                                spec.decimals, spec.longitudeWestDeg, spec.heightKm, camera, spec.code.c_str(),
                                name.c_str());
        const std::string params = common::text::Format(
            "Camera = %s\r\nLens = 12 mm\r\nFrame rate (Hz) = %.2f\r\nFocal length (mm) = 12\r\n"
            "Focal ratio = 1.2\r\nPixel pitch H (um) = 8.6\r\nPixel pitch V (um) = 8.3\r\n"
            "B = %g\r\nV = %g\r\nR = %g\r\nI = %g\r\nVignetting (deg/pix) = 0\r\nGamma = 1\r\n",
            ForCamera(spec.cameraModel, camera).c_str(), rate != spec.frameRateOf.end() ? rate->second : spec.frameRate,
            spec.spectralBVRI[0], spec.spectralBVRI[1], spec.spectralBVRI[2], spec.spectralBVRI[3]);
        // Each parameter file is written before CameraSites.txt, so a failure leaves the earlier
        // files and no sites file.
        if (!WriteText(folder + common::text::Format("cam%06d.txt", camera), params, error)) return false;
    }
    return WriteText(folder + "CameraSites.txt", sites, error);
}

bool SetSitesColumn(const std::string& sitesPath, int column, const std::string& text, std::string* error) {
    std::ifstream in(sitesPath, std::ios::binary);
    if (!in) {
        *error = "cannot read " + sitesPath;
        return false;
    }
    std::string edited, line;
    for (int number = 1; std::getline(in, line); ++number) {
        if (number > 2) {
            std::istringstream words(line);
            std::vector<std::string> columns;
            // Splitting on whitespace drops the '\r' and any runs of spaces, so each row is
            // rejoined with single spaces. Word 0 is the camera number. A row too short for the
            // column keeps its words, but is respaced all the same.
            for (std::string word; words >> word;) columns.push_back(word);
            if (static_cast<int>(columns.size()) > column) columns[static_cast<size_t>(column)] = text;
            line.clear();
            for (const std::string& word : columns) line += (line.empty() ? "" : " ") + word;
            // Every camera row ends in CR LF, even when it was read with LF alone.
            line += "\r";
        }
        edited += line + "\n";
    }
    return WriteText(sitesPath, edited, error);
}

bool WriteReprocessParameters(const std::string& programFolder, int interleave, std::string* error) {
    std::string reprocess = "Version = 1.6\r\n";
    // Gives Int1 to Int3 the values 1 to 3, and Real1 to Real5 the values 1.5 to 5.5.
    for (int i = 1; i <= 3; ++i) reprocess += common::text::Format("Int%d = %d\r\n", i, i);
    for (int i = 1; i <= 5; ++i) reprocess += common::text::Format("Real%d = %d.5\r\n", i, i);
    reprocess += common::text::Format(
        "Int9 = 0\r\nInterleave = %d\r\nReal11 = 1.0\r\nInt12 = 1\r\nL1 = 1\r\nL2 = 2\r\nL3 = 3\r\nL4 = 4\r\n",
        interleave);
    return WriteText(Slashed(programFolder) + "ReprocessParameters.txt", reprocess, error);
}

bool WriteProgramSettings(const std::string& programFolder, int interleave, const std::string& lastSettings,
                          std::string* error) {
    // LASTSETTINGS.txt is not written when ReprocessParameters.txt fails.
    if (!WriteReprocessParameters(programFolder, interleave, error)) return false;
    return WriteText(Slashed(programFolder) + "LASTSETTINGS.txt", lastSettings, error);
}

std::string ShowerCalendarText() {
    // One line per shower: code, begin and end dates, then the numbers under the header's columns.
    return ShowerCalendarText({"QUA 12/28 01/12 283.15 230.0 49.0 0.8 -0.2 3.0 41.0 2.1 120.0 105.0 85.0",
                               "LYR 04/14 04/30 32.32 271.0 34.0 1.1 0.0 3.0 49.0 2.1 18.0 105.0 85.0",
                               "ETA 04/19 05/28 45.5 338.0 -1.0 0.9 0.4 3.0 66.0 2.4 50.0 115.0 90.0",
                               "PER 07/17 08/24 140.0 48.0 58.0 1.35 0.12 3.0 59.0 2.2 100.0 110.0 90.0",
                               "ORI 10/02 11/07 208.0 95.0 16.0 0.7 0.1 3.0 66.0 2.5 20.0 115.0 90.0",
                               "LEO 11/06 11/30 235.27 152.0 22.0 0.7 -0.4 3.0 71.0 2.5 15.0 120.0 90.0",
                               "GEM 12/04 12/20 262.2 112.0 33.0 1.0 -0.15 3.0 35.0 2.6 150.0 100.0 80.0",
                               "URS 12/17 12/26 270.7 217.0 76.0 0.0 0.0 3.0 33.0 3.0 10.0 100.0 80.0"});
}

std::string ShowerCalendarText(const std::vector<std::string>& showers) {
    std::string calendar =
        "IMO working list of meteor showers\r\n"
        "Code Begin End  SolLong RA Dec dRA dDec  Dist Vg r ZHR Hb He\r\n"
        "----------------------------------------------------------\r\n";
    // Each shower line is added as given, with CR LF after it.
    for (const std::string& shower : showers) calendar += shower + "\r\n";
    return calendar;
}

// The camera list and count are fixed. The spec's strings are spliced in unchecked, and extraLines
// goes last with no line end added.
std::string NightIniText(const NightIniSpec& spec) {
    return "// Night scheduler settings of the simulated station\r\n"
           "CaptureProgram=grab2255.exe\r\ncameralist=000101 000102 000103 000104\r\narchive_flag=1\r\n"
           "#detect_processes=2\r\nSunAngle=" + spec.sunAngle + "\r\nPowerCamera=true\r\nConfirmation=false\r\n"
           "Ncameras=4\r\ndiskspacewarning.days=" + std::to_string(spec.diskWarningDays) +
           "\r\nftpupload=true\r\nftpsite=127.0.0.1:" + spec.ftpPort +
           "\r\nftpuser=station\r\nftpdir=upload\r\nsmtpserver=127.0.0.1\r\nsmtpport=" + spec.smtpPort +
           "\r\nsmtpuser=station\r\nsmtpfrom=station@example.org\r\nsmtpcafile=" + spec.smtpCaFile +
           "\r\nIdMessage1.Recipients.Address1=operator@example.org\r\n"
           "IdMessage1.Recipients.Address4=network@example.org\r\nArchivePath_base=" + spec.archiveFolder +
           "\r\nMaxDaysToKeep=30\r\nDeleteBinFiles=keep\r\nemailnotification=true\r\n" + spec.extraLines;
}

}  // namespace station_maker
