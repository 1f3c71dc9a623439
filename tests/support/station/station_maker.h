#pragma once
// A station folder for the simulated 2255, made by code: what the demo night and the grab2255
// tests run in.
//
//   <station>/ORVI/Cal/CameraSites.txt, one camera parameter file per camera, and one CAL file
//       per camera matching the simulated sky's plate (calibrated an hour before now)
//   <station>/ORVI/STARS8TH_VBVRI.txt, the simulated sky's stars as the calibration programs'
//       star catalog
//   <station>/ORVI/IMOcalendar.txt, the shower calendar, for the confirmation the controller
//       starts from the station folder
//   <station>/bin/  DonglesConfig.txt, ReprocessParameters.txt (interleave 2), LASTSETTINGS.txt,
//       IMOcalendar.txt, and copies of grab2255, the stand-in detector spotter, and, when they
//       are built, trackvet, trackreview, OrviGUI and every program it can start (the outside
//       ones as their stand-ins)
#include <array>
#include <string>
#include <vector>

#include "tests/support/station/station_files.h"

namespace station_maker {

struct StationSpec {
    std::string folder;              // the station folder (created)
    std::string programsFrom;        // the build's bin/ folder holding grab2255 and spotter
    std::array<int, 4> cameras{101, 102, 103, 104};
    int framesPerFF = 256;           // DonglesConfig.txt line 4
    int videoFormat = 0;             // line 6: 0 NTSC, 1 PAL
    double latitudeDeg = 45.0;       // north positive
    double longitudeWestDeg = 75.0;  // west positive
    double cameraFileRate = 0.0;     // the camera parameter files' frame rate (0: the video's, 25 or 30)
};

// Makes the station; false with the reason in *error.
bool MakeStation(const StationSpec& spec, std::string* error);

// A station for a grabber of any number of channels: the same folders and files for the cameras
// given, every channel's frames of rows x cols at the rate, CAL files for the first calibrated
// cameras only (the rest have none), and copies of the programs named.
struct GrabberStationSpec {
    std::string folder;
    std::string programsFrom;
    std::vector<int> cameras;
    int calibrated = -1;             // cameras with a CAL file (-1: all)
    int rows = 480, cols = 640;
    double frameRate = 30.0;
    double latitudeDeg = 45.0;
    double longitudeWestDeg = 75.0;
    double cameraFileRate = 0.0;     // the camera parameter files' frame rate (0: frameRate)
    std::vector<std::string> programs{"spotter"};
};
bool MakeGrabberStation(const GrabberStationSpec& spec, std::string* error);

}  // namespace station_maker
