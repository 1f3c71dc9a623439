// The start-up's settings: OrviGUI.ini (step 5), the station camera from DonglesConfig.txt
// (step 7), its site from Cal/CameraSites.txt (step 10) and SunAngle= (step 11).
#include <algorithm>
#include <cstdio>
#include <stdexcept>

#include "common/station/dongle_device_lines.h"
#include "common/station/site_bounds.h"
#include "lib/station/ini_keys.h"
#include "lib/station/log.h"
#include "lib/station/text_keys.h"
#include "scheduler/duskwatch.h"
#include "scheduler/key_lookup.h"
#include "scheduler/scheduler_keys.h"
#include "scheduler/station_lines.h"

namespace scheduler {
namespace {

// The camera is zero-padded to six digits, so 42 becomes "000042"; 16 bytes hold any int32 with
// its sign.
std::string SixDigits(int32_t camera) {
    char text[16];
    std::snprintf(text, sizeof text, "%06d", camera);
    return text;
}

// A site value that is a number but no place on the Earth (a latitude of 95) would time the
// night for nowhere: it is refused as a value that is no number is.
long double SiteValue(const std::string& text, const std::string& where, const std::string& what,
                      common::station::ValueRange range) {
    // A refusal is thrown with where as its prefix, so the message names the file and line.
    // FormCreate catches it and ends the start-up through CriticalError.
    const long double value = DecimalValue(text, where + "the " + what);
    const std::string refusal = common::station::RangeRefusal(what, text, static_cast<double>(value), range);
    if (!refusal.empty()) throw std::runtime_error(where + refusal);
    return value;
}

}  // namespace

// The keys are tried in else-if order, and the first key that matches takes the line. Both camera
// keys write stationCamera, so whichever line comes later in the file decides the camera.
// PowerCamera only sets powerEnabled and powered; nothing here clears them.
void Duskwatch::ReadOrviGuiIni() {
    station::SettingsFile ini = station::SettingsFile::Load(IniPath());
    // Every matching line acts, in file order (no "//" cut), so the last one wins.
    for (size_t i = 0; i < ini.Lines().size(); ++i) {
        // Line numbers start at 1, as a person counts lines in the file.
        station::KeyLine line{static_cast<int>(i + 1), ini.Lines()[i]};
        auto matches = [&](const station::IniKey& key) { return station::KeyMatches(key, line.line); };
        if (matches(station::ini::kCaptureProgram)) {
            station::WriteLogLine(line.line);
            view_.SetCaption("CaptureProgram", station::CharactersOf(line.line, station::ini::kCaptureProgram.first,
                                                                            station::ini::kCaptureProgram.last));
        } else if (matches(station::ini::kCameraListAtStart)) {
            station::WriteLogLine(line.line);
            state_.stationCamera =
                static_cast<int32_t>(ini.ValueOf(station::ini::kCameraListAtStart, line).integer);
        } else if (matches(station::ini::kFirstCameraAtStart)) {
            station::WriteLogLine(line.line);
            state_.stationCamera =
                static_cast<int32_t>(ini.ValueOf(station::ini::kFirstCameraAtStart, line).integer);
        } else if (matches(keys::kPowerCamera)) {
            station::WriteLogLine(line.line);
            state_.powerEnabled = true;
            state_.powered = true;
        } else if (matches(keys::kMail)) {
            station::WriteLogLine(line.line);
        } else if (matches(keys::kNcameras)) {
            station::WriteLogLine(line.line);
            // When no line matches, cameras_ and nights_ keep the values they had before.
            cameras_ = static_cast<int32_t>(ini.ValueOf(keys::kNcameras, line).integer);
        } else if (matches(keys::kDiskWarningDaysAtStart)) {
            station::WriteLogLine(line.line);
            nights_ = static_cast<int32_t>(ini.ValueOf(keys::kDiskWarningDaysAtStart, line).integer);
        }
    }
    view_.SetCaption("Orvinumber", "First orvinumber : " + std::to_string(state_.stationCamera));
    // The second disk check's threshold, read here so that a wrong value stops the start-up
    // before anything is armed; without the key no LOW warning is sent.
    warningDays_ = ini.Find(keys::kDiskWarningDays).integer;
}

// Each device line overwrites stationCamera, so the last ordinal's camera wins. Only when that
// camera is -99 does the smallest valid camera from the other lines take over. For example, device
// lines giving 12, 7 and -99 leave cameras {7, 12}, and the station camera becomes 7.
void Duskwatch::TakeCameraFromDongles() {
    std::string path = state_.stationFolder + "DonglesConfig.txt";
    std::vector<int32_t> cameras;
    for (const char* ordinal : common::station::kDeviceLineOrdinals) {
        std::string line;
        station::FindLineInFile(path, common::station::DeviceLineKey(ordinal), line);
        station::WriteLogLine(std::string("DonglesConfig ") + ordinal + " device : " + line);
        view_.SetCaption("Orvinumber", "OrviNumber : " + line);
        std::string piece;
        // A line without a usable camera gives -99 and is left out of cameras. piece is the text
        // that was read, kept for the log.
        const int32_t camera = DeviceLineCamera(path, ordinal, line, &piece);
        state_.stationCamera = camera;
        if (camera != -99) cameras.push_back(camera);
        station::WriteLogLine(std::string(ordinal) + " orvinumber in DonglesConfig : " + piece);
    }
    std::sort(cameras.begin(), cameras.end());
    if (state_.stationCamera == -99 && !cameras.empty()) state_.stationCamera = cameras.front();
}

// Every line whose first piece parses as the station camera is applied, so a later matching line
// overrides an earlier one. Lines whose first piece is not a whole number are skipped.
void Duskwatch::ReadCameraSite() {
    std::string path = state_.stationFolder + "Cal/CameraSites.txt";
    std::vector<std::string> lines = station::ReadTextLines(path);
    bool found = false;
    for (size_t i = 0; i < lines.size(); ++i) {
        std::vector<std::string> pieces = SitePieces(lines[i]);
        int64_t camera = 0;
        if (pieces.empty() || !station::ParseWholeNumber(pieces[0], camera) ||
            camera != state_.stationCamera) {
            continue;
        }
        found = true;
        std::string where = "Cal/CameraSites.txt line " + std::to_string(i + 1) + ": ";
        station::WriteLogLine("CameraSites.txt :" + lines[i]);
        std::string latitude = pieces.size() > 1 ? pieces[1] : "";
        view_.SetCaption("LabelLatitude", "Latitude : " + latitude);
        if (latitude.empty()) {
            CriticalError("Latitude is not set in Cal/CameraSites.txt",
                          "CloseForm called !!!!Latitude is not set in Cal/CameraSites.txt!!!!");
        }
        // A value outside kPoleToPole is refused like text that is not a number, so a latitude of
        // 95 stops the start-up.
        state_.site.latitude = SiteValue(latitude, where, "latitude", common::station::kPoleToPole);
        station::WriteLogLine("Latitude.Caption : " + view_.Caption("LabelLatitude"));
        std::string longitude = pieces.size() > 2 ? pieces[2] : "";
        view_.SetCaption("LabelLongitude", "Longitude : " + longitude);
        if (longitude.empty()) {
            CriticalError("Longitude is not set in Cal/CameraSites.txt",
                          "CloseForm called !!!!Longitude is not set in Cal/CameraSites.txt!!!!");
        }
        state_.site.longitude = SiteValue(longitude, where, "longitude", common::station::kLongitudeRange);
        station::WriteLogLine("Longitude.Caption : " + view_.Caption("LabelLongitude"));
    }
    // found is set only by a line naming this camera, so an empty file or a file without that
    // camera ends here.
    if (!found) {
        // Without its line the night would be timed for 0 N 0 W.
        std::string text = "Camera " + SixDigits(state_.stationCamera) + " has no line in Cal/CameraSites.txt";
        CriticalError(text, "CloseForm called !!!!" + text + "!!!!");
    }
}

void Duskwatch::ReadSunAngle() {
    const std::string line = station::LastKeyLine(IniPath(), keys::kNightSunAngle);
    station::WriteLogLine(line);
    // A line that is only "SunAngle=" carries no value and counts the same as a missing line.
    if (line.empty() || line == keys::kNightSunAngle.key) {
        CriticalError("SunAngle not set in OrviGUI.ini", "CloseForm called !!!!SunAngle not set in OrviGUI.ini!!!!");
    }
    // The value is read from the fixed character positions given by kNightSunAngle, not from the
    // text after '='.
    state_.sunAngle = DecimalValue(station::CharactersOf(line, keys::kNightSunAngle.first, keys::kNightSunAngle.last),
                                   IniPath() + ": the value of SunAngle=");
    // The zenith is measured from overhead, so a SunAngle of -6 gives a zenith of 96.
    state_.site.zenith = 90.0L - state_.sunAngle;
}

}  // namespace scheduler
