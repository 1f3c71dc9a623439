#pragma once
// What the platesky tests build: a station's Cal folder (site file, camera files, CAL files
// written by the library), detection files written by the library, and platesky run as a child.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "common/cal/cal_file.h"
#include "common/detections/ftp_detectinfo.h"
#include "common/cal/plate_model.h"
#include "common/tests/cal_fixture.h"
#include "tests/support/child.h"
#include "tests/support/ff/ff_writer.h"
#include "tests/support/files.h"
#include "tests/support/station/detection_files.h"
#include "tests/support/station/station_files.h"
#include "tests/support/temp_folder.h"
#include "base/listing.h"
#include "common/astro/time_coords.h"

namespace platesky_test {

namespace fs = std::filesystem;
using test_support::ReadAll;
using test_support::WriteAll;

template <typename... Values>
std::string Text(const char* format, Values... values) {
    char text[1024];
    std::snprintf(text, sizeof text, format, values...);
    return text;
}

struct Moment {
    int year, month, day, hour, minute, second, millisecond;
    double Jd() const { return common::astro::JulianDateTime(year, month, day, hour, minute, second, millisecond); }
};

// CameraSites.txt and one parameter file per camera, in the Cal folder (ending with '/').
inline void WriteSites(const std::string& calFolder, const std::vector<int>& cameras, double latitudeDeg,
                       double longitudeWestDeg) {
    const station_maker::SiteSpec sites{.cameras = cameras,
                                  .latitudeDeg = latitudeDeg,
                                  .longitudeWestDeg = longitudeWestDeg,
                                  .code = "TST",
                                  .name = "Test Station",
                                  .cameraModel = "test",
                                  .frameRate = 25.0};
    std::string error;
    EXPECT_TRUE(station_maker::WriteSites(calFolder, sites, &error)) << error;
}

// A camera's plate as a CAL record: the library tests' 640 x 480 plate of the given order at a
// site, a time and a frame rate.
inline std::unique_ptr<common::cal::CALrecord> Plate(int camera, const Moment& when, int order, double frameRate,
                                                     double latitudeDeg = 45.0, double longitudeWestDeg = 75.0) {
    auto cal = std::make_unique<common::cal::CALrecord>(caltest::PlateRecord(order));
    cal->camera = camera;
    cal->year = when.year;
    cal->month = when.month;
    cal->day = when.day;
    cal->hour = when.hour;
    cal->minute = when.minute;
    cal->second = when.second;
    cal->millisecond = when.millisecond;
    cal->frameRate = frameRate;
    cal->latitudeDeg = latitudeDeg;
    cal->longitudeDeg = longitudeWestDeg;
    return cal;
}

// Writes the CAL file into the folder under its usual name, or the older "CAL%03d_..." one;
// returns its bare name.
inline std::string WriteCal(const std::string& calFolder, const common::cal::CALrecord& cal, bool olderName = false) {
    std::string name = common::cal::CALfileName(cal);
    if (olderName) {
        name = Text("CAL%03d_%04d%02d%02d_%02d%02d%02d_%03d.txt", cal.camera, cal.year, cal.month, cal.day,
                    cal.hour, cal.minute, cal.second, cal.millisecond);
    }
    common::cal::CALphotometricLimits limits{1.0, 6.0};
    std::string error;
    EXPECT_TRUE(common::cal::WriteCALtext(calFolder + name, cal, caltest::CameraParameters(), limits, &error)) << error;
    return name;
}

// A track of a camera whose FF file starts at `when`, without points yet.
inline std::unique_ptr<common::detections::FTPMeteorRecord> Track(int camera, const Moment& when, int meteorNumber = 1) {
    auto track = std::make_unique<common::detections::FTPMeteorRecord>();
    track->camera = camera;
    track->ffName = test_support::FFName(
        camera, {when.year, when.month, when.day, when.hour, when.minute, when.second, when.millisecond}, 1024);
    track->calName = "CAL_000000_20000101_000000_000.txt";
    track->meteorNumber = meteorNumber;
    track->frameRate = 25.0;
    track->hnr = 12.3;
    track->mle = 1.0;
    track->bin = 2.0;
    track->pixelsPerFrame = 3.2;
    track->rho = 120.5;
    track->phi = 45.0;
    return track;
}

inline void AddPoint(common::detections::FTPMeteorRecord& track, double frame, double col, double row, int intensity = 150) {
    const int k = track.segments++;
    track.frame[k] = frame;
    track.column[k] = col;
    track.row[k] = row;
    track.intensity[k] = intensity;
}

// Writes a detection file with the library's writer.
inline void WriteDetections(const std::string& path, const std::string& ffFolder, const std::string& calFolder,
                            const std::vector<const common::detections::FTPMeteorRecord*>& tracks) {
    std::string error;
    ASSERT_TRUE(station_maker::WriteDetectionFile(path, ffFolder, calFolder, tracks, &error)) << error;
}

// The tracks of a detection file, read back with the library's reader.
inline std::vector<std::unique_ptr<common::detections::FTPMeteorRecord>> ReadTracks(const std::string& path) {
    std::vector<std::unique_ptr<common::detections::FTPMeteorRecord>> tracks;
    auto info = std::make_unique<common::detections::FTPMeteorFileInfo>();
    if (!common::detections::ReadFTPMeteorHeader(path, *info)) return tracks;
    while (common::detections::ReadFTPMeteorTrack(*info)) tracks.push_back(std::make_unique<common::detections::FTPMeteorRecord>(info->record));
    return tracks;
}

// The lines of a file that start with the text.
inline std::vector<std::string> LinesStartingWith(const std::string& path, const std::string& start) {
    std::vector<std::string> found;
    for (const std::string& line : test_support::Lines(ReadAll(path)))
        if (line.rfind(start, 0) == 0) found.push_back(line);
    return found;
}

// The names of the folder's files that match the mask, in listing order.
inline std::vector<std::string> FileNames(const std::string& folder, const std::string& mask) {
    std::vector<std::string> names;
    for (const os::FolderEntry& entry : os::ListFolder(folder, mask, os::ListWhat::Files)) names.push_back(entry.name);
    return names;
}

inline std::string Program(const char* name) { return std::string(ORVI_BIN_DIR) + "/" + name; }

// platesky on the arguments, its pauses sped up; stdin is /dev/null (nobody to answer).
inline test_support::ChildResult RunPlatesky(const std::vector<std::string>& args) {
    std::vector<std::string> argv{Program("platesky")};
    argv.insert(argv.end(), args.begin(), args.end());
    test_support::ChildOptions options;
    options.env["ORVI_CLOCK_SPEED"] = "1000";
    options.env["ORVI_FATAL_PAUSE_SCALE"] = "0";
    options.env["QT_QPA_PLATFORM"] = "offscreen";
    return test_support::RunChild(argv, options);
}

// How often a text occurs.
inline int Occurrences(const std::string& text, const std::string& what) {
    int count = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++count;
    return count;
}

}  // namespace platesky_test
