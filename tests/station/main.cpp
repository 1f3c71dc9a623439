// make_station station-folder programs-folder [frames-per-FF [camera1 camera2 camera3 camera4]]
//   Makes a station folder for the simulated 2255 (tests/support/station/station_maker.h).
// make_station --night-settings station-folder
//   Writes the night scheduler's OrviGUI.ini into <station>/ORVI/: SunAngle= from
//   ORVI_STATION_SUN_ANGLE (default -12), the local servers' ports from ORVI_STATION_FTP_PORT and
//   ORVI_STATION_SMTP_PORT, the mail server's certificate authority from ORVI_STATION_SMTP_CA,
//   the archive in <station>/Archive.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/support/station/station_maker.h"

namespace {

// The environment setting, or the default when it is unset or empty.
std::string Setting(const char* name, const std::string& otherwise) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0' ? std::string(value) : otherwise;
}

int WriteNightSettings(const std::string& folder) {
    station_maker::NightIniSpec ini;
    ini.sunAngle = Setting("ORVI_STATION_SUN_ANGLE", "-12");
    ini.ftpPort = Setting("ORVI_STATION_FTP_PORT", "2121");
    ini.smtpPort = Setting("ORVI_STATION_SMTP_PORT", "2525");
    ini.smtpCaFile = Setting("ORVI_STATION_SMTP_CA", "");
    ini.archiveFolder = folder + "/Archive";
    std::string error;
    if (!station_maker::WriteText(folder + "/ORVI/OrviGUI.ini", station_maker::NightIniText(ini), &error)) {
        std::fprintf(stderr, " ERROR ===> night scheduler settings not written: %s\n", error.c_str());
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::string(argv[1]) == "--night-settings") return WriteNightSettings(argv[2]);
    if (argc != 3 && argc != 4 && argc != 8) {
        std::fprintf(stderr, "usage: make_station station-folder programs-folder [frames-per-FF [camera1..camera4]]\n"
                             "       make_station --night-settings station-folder\n");
        return 2;
    }
    station_maker::StationSpec spec;
    spec.folder = argv[1];
    spec.programsFrom = argv[2];
    if (argc >= 4) spec.framesPerFF = std::atoi(argv[3]);
    if (argc == 8)
        for (int i = 0; i < 4; ++i) spec.cameras[static_cast<size_t>(i)] = std::atoi(argv[4 + i]);
    // The site of the simulated sky, when the night is to be somewhere else than the default.
    if (const char* latitude = std::getenv("ORVI_SKY_LAT_DEG")) spec.latitudeDeg = std::atof(latitude);
    if (const char* longitude = std::getenv("ORVI_SKY_LON_WEST_DEG")) spec.longitudeWestDeg = std::atof(longitude);
    std::string error;
    if (!station_maker::MakeStation(spec, &error)) {
        std::fprintf(stderr, " ERROR ===> station %s not made: %s\n", spec.folder.c_str(), error.c_str());
        return 1;
    }
    std::printf(" Station made in %s\n", spec.folder.c_str());
    return 0;
}
