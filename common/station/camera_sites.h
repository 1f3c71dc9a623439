#pragma once
// A camera's site and camera parameters, read from CameraSites.txt in the Cal folder and from
// the camera parameter file that its row names.
//
// CameraSites.txt: two header lines, then one row per camera:
//   camera  latitude(deg, +N)  longitude(deg, +W)  height(km, WGS84)  parameter-file  code  station name
//   000123  45.0               -75.5               0.120              cam123.txt      ABC   Some Observatory
// The parameter file is a bare name beside CameraSites.txt. It holds two text lines and eleven
// numeric lines, each "label = value", taken by position (the labels are not checked):
//   camera description, lens description, frame rate (Hz), focal length (mm), focal ratio,
//   pixel pitch H and V (um), spectral response B, V, R, I, vignetting (deg/pix), gamma.
#include <cstdint>
#include <string>
#include <vector>

namespace common::station {

// Degrees to radians as the station's stored values were made: pi = 3.141592654.
constexpr double SitePi = 3.141592654;

struct CameraSiteRecord {
    int32_t camera = -1;
    double latitude = 0.0;   // radians, north positive
    double longitude = 0.0;  // radians, west positive
    double height = 0.0;     // km above the WGS84 ellipsoid
    double frameRate = 0.0;  // Hz, from the camera parameter file (0: not read)
    std::string stationName;        // rest of the site row, at most 255 characters
    std::string siteCode;           // three characters
    std::string cameraDescription;  // at most 127 characters
    std::string lensDescription;    // at most 127 characters
    double focalLength = 0.0, focalRatio = 0.0, pixelPitchH = 0.0, pixelPitchV = 0.0;
    // Spectral response, each divided by the sum of the four (the raw values when the sum is 0).
    double spectralB = 0.0, spectralV = 0.0, spectralR = 0.0, spectralI = 0.0;
    double vignetting = 0.0;  // deg/pix
    double gamma = 0.0;
};

// One camera row of the sites file as written, before its parameter file is read.
struct CameraSiteRow {
    int32_t camera = -1;
    double latitude = 0.0, longitude = 0.0;  // degrees
    double height = 0.0;                     // km
    std::string parameterFile, code, station;
    int64_t line = 0;  // its line in the sites file, from 1
    std::string latitudeText, longitudeText, heightText;  // the three numbers as written
};

// Why a camera's site could not be read.
enum class SiteStatus {
    Ok,
    CannotOpenSites,       // the sites file cannot be opened
    NotListed,             // the camera has no row
    RowRefused,            // its row holds a latitude, longitude or height out of its bounds
    CannotOpenCameraFile,  // its camera parameter file cannot be opened, or is no bare name
    CameraFileRefused,     // its camera parameter file gives a frame rate out of its bounds
};

// The camera rows after the sites file's two header lines, in order, up to the first line that
// is no camera row (warned); blank lines are skipped. False when the file cannot be opened.
// Never ends the program.
bool ReadCameraSiteRows(const std::string& sitesPath, std::vector<CameraSiteRow>& rows);

// Fills site with the first row of the camera in sitesPath and its parameter file. Fatal:
// sites file unreadable (exit 1), parameter file unreadable or not a bare name (exit 1),
// camera not listed (exit 2). A row or a frame rate that no camera can have (site_bounds.h: a
// latitude beyond 90, a longitude beyond 360 or nan, a height outside -1 to 50 km, a frame
// rate outside 0.1 to 10000 Hz; a frame rate of 0 stands for none and is read) is refused as
// an unreadable file is (exit 1), the message naming the file, the line and the value:
//   " Sites file <path> is damaged: line 4 (camera 101): the longitude value "nan" is not a
//   finite number "
// The record is first set to its member defaults; a value that does not scan keeps its default
// (warned), never an earlier camera's value.
void ReadSiteFile4Camera(int32_t camera, const std::string& sitesPath, CameraSiteRecord& site);

// Reads the camera's site as ReadSiteFile4Camera does, without ending the program: Ok, or why
// not with in *message the text ReadSiteFile4Camera would end with.
SiteStatus TryReadSiteFile4Camera(int32_t camera, const std::string& sitesPath, CameraSiteRecord& site,
                                  std::string* message);

// Every camera of the sites file, read in one pass: the record of each camera's first row with
// its parameter file, in the file's order. Failures as ReadSiteFile4Camera's (a parameter file
// that cannot be read ends the program there).
std::vector<CameraSiteRecord> ReadSiteFileAllCameras(const std::string& sitesPath);

}  // namespace common::station
