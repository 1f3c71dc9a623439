/*
 * Keeps a session's camera list as six-character text. PadCamera left-fills with zeros,
 * AddCameraOnce stores the padded form only when it is absent, and SortCameras orders entries by
 * numeric value through Value, which throws on text that is no whole number. CamerasOfFFfiles
 * lists a folder's FF files, formats each parsed camera number with six digits, removes duplicates
 * and sorts the result. CameraListLabel turns the list into the form's label text.
 */
#include "controller/camera_list.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <stdexcept>

#include "common/ff/ff_names.h"
#include "lib/station/ini_keys.h"
#include "lib/station/listings.h"

namespace orvigui {
namespace {

// Throws instead of returning a default, so one non-numeric entry aborts the whole SortCameras
// call.
int64_t Value(const std::string& camera) {
    int64_t value = 0;
    if (!station::ParseWholeNumber(camera, value)) throw std::runtime_error("\"" + camera + "\" is no camera number");
    return value;
}

}  // namespace

std::string PadCamera(const std::string& camera) {
    // Text of six or more characters comes back unchanged; "7" becomes "000007".
    std::string padded = camera;
    while (padded.size() < 6) padded = "0" + padded;
    return padded;
}

bool AddCameraOnce(std::vector<std::string>& list, const std::string& camera) {
    std::string padded = PadCamera(camera);
    // The padded text is compared, so "12" and "000012" count as one camera.
    if (std::find(list.begin(), list.end(), padded) != list.end()) return false;
    list.push_back(padded);
    return true;
}

void SortCameras(std::vector<std::string>& list) {
    // Comparing by value puts "000020" before "000100"; the stable sort keeps "7" and "007" in the
    // order they arrived.
    std::stable_sort(list.begin(), list.end(),
                     [](const std::string& a, const std::string& b) { return Value(a) < Value(b); });
}

std::vector<std::string> CamerasOfFFfiles(const std::string& sessionFolder) {
    std::vector<std::string> names;
    station::AddFileNames(station::AddTrailingBackslash(sessionFolder), "FF_*.bin", names);
    std::vector<std::string> cameras;
    for (const std::string& name : names) {
        // A file that the mask lists but that is no FF file (a copy renamed by hand) names no camera.
        const std::optional<common::ff::FFNameFields> f = common::ff::ParseFFName(name);
        if (!f) continue;
        char camera[16];
        // %06d turns 42 into "000042", the same form that PadCamera gives, so AddCameraOnce
        // catches repeats.
        std::snprintf(camera, sizeof camera, "%06d", f->camera);
        AddCameraOnce(cameras, camera);
    }
    SortCameras(cameras);
    return cameras;
}

std::string CameraListLabel(const std::vector<std::string>& list) {
    if (list.empty()) return "Cameralist : Nothing Captured !";
    std::string text = "Cameralist :";
    for (const std::string& camera : list) text += " " + camera;
    return text;
}

}  // namespace orvigui
