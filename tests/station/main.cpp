// make_station station-folder programs-folder [frames-per-FF [camera1 camera2 camera3 camera4]]
// Makes a station folder for the simulated 2255 (tests/support/station/station_maker.h).
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/support/station/station_maker.h"

int main(int argc, char** argv) {
    if (argc != 3 && argc != 4 && argc != 8) {
        std::fprintf(stderr, "usage: make_station station-folder programs-folder [frames-per-FF [camera1..camera4]]\n");
        return 2;
    }
    station::StationSpec spec;
    spec.folder = argv[1];
    spec.programsFrom = argv[2];
    if (argc >= 4) spec.framesPerFF = std::atoi(argv[3]);
    if (argc == 8)
        for (int i = 0; i < 4; ++i) spec.cameras[static_cast<size_t>(i)] = std::atoi(argv[4 + i]);
    // The site of the simulated sky, when the night is to be somewhere else than the default.
    if (const char* latitude = std::getenv("ORVI_SKY_LAT_DEG")) spec.latitudeDeg = std::atof(latitude);
    if (const char* longitude = std::getenv("ORVI_SKY_LON_WEST_DEG")) spec.longitudeWestDeg = std::atof(longitude);
    std::string error;
    if (!station::MakeStation(spec, &error)) {
        std::fprintf(stderr, " ERROR ===> station %s not made: %s\n", spec.folder.c_str(), error.c_str());
        return 1;
    }
    std::printf(" Station made in %s\n", spec.folder.c_str());
    return 0;
}
