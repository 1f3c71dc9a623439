#pragma once
// The files of a station that tests and the demo station maker write alike: the camera sites
// and camera parameter files of ORVI/Cal/, ReprocessParameters.txt and LASTSETTINGS.txt beside
// the programs, the shower calendar and the night scheduler's OrviGUI.ini. Each writer returns
// false with the reason in *error.
#include <array>
#include <map>
#include <string>
#include <vector>

namespace station_maker {

// Writes the text as the file's bytes, making the folders above it.
bool WriteText(const std::string& path, const std::string& text, std::string* error);

// The cameras of a station: where they stand (one site for all, unless a camera has a latitude
// of its own) and what their parameter files say.
struct SiteSpec {
    std::vector<int> cameras{};
    double latitudeDeg = 45.0;       // north positive
    double longitudeWestDeg = 75.0;  // west positive
    double heightKm = 0.25;
    int decimals = 4;                // of the latitude and longitude columns
    std::map<int, double> latitudeOf{};  // the cameras that stand elsewhere: their latitude
    std::string code = "SIM";        // the Code column
    // The Station column and the parameter files' "Camera = " line; in both, "{camera}" stands
    // for the camera's number and "{camera6}" for its six digits.
    std::string name = "Simulated Station";
    std::string cameraModel = "Simulated camera {camera6}";
    double frameRate = 30.0;         // the parameter files' frame rate
    std::array<double, 4> spectralBVRI{1.0, 1.0, 1.0, 1.0};  // the parameter files' spectral response
    std::map<int, double> frameRateOf{};  // the cameras whose files give another frame rate
};

// CameraSites.txt and one parameter file cam<camera>.txt per camera in the Cal folder.
bool WriteSites(const std::string& calFolder, const SiteSpec& sites, std::string* error);

// Puts the text in place of one number of every camera row of a CameraSites.txt (column 1 the
// latitude, 2 the longitude, 3 the height), as an operator's edit would: "nan", "95", "1e300".
bool SetSitesColumn(const std::string& sitesPath, int column, const std::string& text, std::string* error);

// (Re)writes ReprocessParameters.txt in the program folder with the interleave flag given.
bool WriteReprocessParameters(const std::string& programFolder, int interleave, std::string* error);

// ReprocessParameters.txt and LASTSETTINGS.txt in the program folder.
bool WriteProgramSettings(const std::string& programFolder, int interleave, const std::string& lastSettings,
                          std::string* error);

// The shower calendar IMOcalendar.txt: its three header lines, then one line per shower
// ("LYR 04/14 04/30 32.32 271.0 34.0 ..."); without showers given, the simulated station's
// eight showers of the year.
std::string ShowerCalendarText();
std::string ShowerCalendarText(const std::vector<std::string>& showers);

// The night scheduler's settings of the simulated station: grab2255 with four cameras, the
// local FTP and mail servers, the archive below archiveFolder.
struct NightIniSpec {
    std::string sunAngle = "-12";
    int diskWarningDays = 3;
    std::string ftpPort = "2121";
    std::string smtpPort = "2525";
    std::string smtpCaFile;
    std::string archiveFolder;
    std::string extraLines;  // appended as they are (CR LF ended)
};
std::string NightIniText(const NightIniSpec& spec);

}  // namespace station_maker
