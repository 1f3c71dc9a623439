// The start-up's settings: OrviGUI.ini (step 5), the station camera from DonglesConfig.txt
// (step 7), its site from Cal/CameraSites.txt (step 10) and SunAngle= (step 11).
#include <algorithm>
#include <cstdio>
#include <stdexcept>

#include "controller/shared/ini_keys.h"
#include "controller/shared/log.h"
#include "controller/shared/text_keys.h"
#include "scheduler/duskwatch.h"
#include "scheduler/key_lookup.h"
#include "scheduler/scheduler_keys.h"

namespace scheduler {
namespace {

const char* const kOrdinals[8] = {"1st", "2nd", "3rd", "4th", "5th", "6th", "7th", "8th"};

std::string SixDigits(int32_t camera) {
    char text[16];
    std::snprintf(text, sizeof text, "%06d", camera);
    return text;
}

// The pieces of a site line: leading blanks gone, runs of blanks (and tabs) as one separator.
// A line that ends with a blank ends with an empty piece, as the station's files were read.
std::vector<std::string> SitePieces(const std::string& line) {
    std::vector<std::string> pieces;
    std::string piece;
    size_t i = line.find_first_not_of(" \t");
    if (i == std::string::npos) return pieces;
    bool inBlanks = false;
    for (; i < line.size(); ++i) {
        bool blank = line[i] == ' ' || line[i] == '\t';
        if (blank && !inBlanks) {
            pieces.push_back(piece);
            piece.clear();
        } else if (!blank) {
            piece += line[i];
        }
        inBlanks = blank;
    }
    pieces.push_back(piece);
    return pieces;
}

long double Real(const std::string& text, const std::string& what) {
    double value = 0.0;
    if (!controller::ParseDecimalNumber(text, value)) {
        throw std::runtime_error(what + " \"" + text + "\" is not a decimal number");
    }
    return std::strtold(text.c_str(), nullptr);
}

}  // namespace

void Duskwatch::ReadOrviGuiIni() {
    controller::SettingsFile ini = controller::SettingsFile::Load(IniPath());
    // Every matching line acts, in file order (no "//" cut), so the last one wins.
    for (size_t i = 0; i < ini.Lines().size(); ++i) {
        controller::KeyLine line{static_cast<int>(i + 1), ini.Lines()[i]};
        auto begins = [&](const char* key) { return line.line.rfind(key, 0) == 0; };
        if (begins("CaptureProgram=")) {
            controller::WriteLogLine(line.line);
            view_.SetCaption("CaptureProgram", controller::CharactersOf(line.line, 16, 65));
        } else if (begins("cameralist=")) {
            controller::WriteLogLine(line.line);
            state_.stationCamera =
                static_cast<int32_t>(ini.ValueOf(controller::ini::kCameraListAtStart, line).integer);
        } else if (begins("1st_Camera_number=")) {
            controller::WriteLogLine(line.line);
            state_.stationCamera =
                static_cast<int32_t>(ini.ValueOf(controller::ini::kFirstCameraAtStart, line).integer);
        } else if (begins("PowerCamera=true")) {
            controller::WriteLogLine(line.line);
            state_.powerEnabled = true;
            state_.powered = true;
        } else if (begins("Mail=")) {
            controller::WriteLogLine(line.line);
        } else if (begins("Ncameras=")) {
            controller::WriteLogLine(line.line);
            cameras_ = static_cast<int32_t>(ini.ValueOf(keys::kNcameras, line).integer);
        } else if (begins("diskspacewarning.days=")) {
            controller::WriteLogLine(line.line);
            nights_ = static_cast<int32_t>(ini.ValueOf(keys::kDiskWarningDaysAtStart, line).integer);
        }
    }
    view_.SetCaption("Orvinumber", "First orvinumber : " + std::to_string(state_.stationCamera));
    // The second disk check's threshold, read here so that a wrong value stops the start-up
    // before anything is armed; without the key no LOW warning is sent.
    warningDays_ = ini.Find(keys::kDiskWarningDays).integer;
}

void Duskwatch::TakeCameraFromDongles() {
    std::string path = state_.stationFolder + "DonglesConfig.txt";
    std::vector<int32_t> cameras;
    for (const char* ordinal : kOrdinals) {
        std::string line;
        FindLineInFileCleared(path, std::string(ordinal) + " PC assigned device", line);
        controller::WriteLogLine(std::string("DonglesConfig ") + ordinal + " device : " + line);
        view_.SetCaption("Orvinumber", "OrviNumber : " + line);
        // A missing device line is an unused slot (-99), never the previous line again.
        std::string piece = "-99";
        if (!line.empty()) {
            std::vector<std::string> pieces;
            size_t start = 0;
            for (size_t comma; (comma = line.find(',', start)) != std::string::npos; start = comma + 1) {
                pieces.push_back(line.substr(start, comma - start));
            }
            pieces.push_back(line.substr(start));
            if (pieces.size() < 5) {
                throw std::runtime_error(path + ": the " + ordinal +
                                         " PC assigned device line has no camera: \"" + line + "\"");
            }
            piece.clear();
            for (char c : pieces[4]) {
                if (c != ' ') piece += c;
            }
        }
        int64_t camera = 0;
        if (!controller::ParseWholeNumber(piece, camera)) {
            throw std::runtime_error(path + ": the camera of the " + ordinal +
                                     " PC assigned device \"" + piece + "\" is not a whole number");
        }
        state_.stationCamera = static_cast<int32_t>(camera);
        if (camera != -99) cameras.push_back(static_cast<int32_t>(camera));
        controller::WriteLogLine(std::string(ordinal) + " orvinumber in DonglesConfig : " + piece);
    }
    std::sort(cameras.begin(), cameras.end());
    if (state_.stationCamera == -99 && !cameras.empty()) state_.stationCamera = cameras.front();
}

void Duskwatch::ReadCameraSite() {
    std::string path = state_.stationFolder + "Cal/CameraSites.txt";
    std::vector<std::string> lines = controller::ReadTextLines(path);
    bool found = false;
    for (size_t i = 0; i < lines.size(); ++i) {
        std::vector<std::string> pieces = SitePieces(lines[i]);
        int64_t camera = 0;
        if (pieces.empty() || !controller::ParseWholeNumber(pieces[0], camera) ||
            camera != state_.stationCamera) {
            continue;
        }
        found = true;
        std::string where = "Cal/CameraSites.txt line " + std::to_string(i + 1) + ": ";
        controller::WriteLogLine("CameraSites.txt :" + lines[i]);
        std::string latitude = pieces.size() > 1 ? pieces[1] : "";
        view_.SetCaption("LabelLatitude", "Latitude : " + latitude);
        if (latitude.empty()) {
            CriticalError("Latitude is not set in Cal/CameraSites.txt",
                          "CloseForm called !!!!Latitude is not set in Cal/CameraSites.txt!!!!");
        }
        state_.site.latitude = Real(latitude, where + "the latitude");
        controller::WriteLogLine("Latitude.Caption : " + view_.Caption("LabelLatitude"));
        std::string longitude = pieces.size() > 2 ? pieces[2] : "";
        view_.SetCaption("LabelLongitude", "Longitude : " + longitude);
        if (longitude.empty()) {
            CriticalError("Longitude is not set in Cal/CameraSites.txt",
                          "CloseForm called !!!!Longitude is not set in Cal/CameraSites.txt!!!!");
        }
        state_.site.longitude = Real(longitude, where + "the longitude");
        controller::WriteLogLine("Longitude.Caption : " + view_.Caption("LabelLongitude"));
    }
    if (!found) {
        // Without its line the night would be timed for 0 N 0 W.
        std::string text = "Camera " + SixDigits(state_.stationCamera) + " has no line in Cal/CameraSites.txt";
        CriticalError(text, "CloseForm called !!!!" + text + "!!!!");
    }
}

void Duskwatch::ReadSunAngle() {
    std::string line;
    FindLineInFileCleared(IniPath(), "SunAngle=", line);
    controller::WriteLogLine(line);
    if (line.empty() || line == "SunAngle=") {
        CriticalError("SunAngle not set in OrviGUI.ini", "CloseForm called !!!!SunAngle not set in OrviGUI.ini!!!!");
    }
    state_.sunAngle = Real(controller::CharactersOf(line, 10, 19), IniPath() + ": the value of SunAngle=");
    state_.site.zenith = 90.0L - state_.sunAngle;
}

}  // namespace scheduler
