#pragma once
// The session's camera list: camera numbers as six-digit text, each once, ascending by value.
#include <string>
#include <vector>

namespace orvigui {

// The camera numbers of the FF files of a session folder ("FF_" + six digits + ...), each once,
// ascending by value. A listed file whose name is no FF name adds no camera.
std::vector<std::string> CamerasOfFFfiles(const std::string& sessionFolder);

// "0" prepended until the text has six characters.
std::string PadCamera(const std::string& camera);

// Adds the camera (padded to six digits) unless the list holds it already; false when it was
// there.
bool AddCameraOnce(std::vector<std::string>& list, const std::string& camera);

// Sorts ascending by numeric value (stable: equal values keep their order).
void SortCameras(std::vector<std::string>& list);

// "Cameralist :" + " " + camera for each camera, or "Cameralist : Nothing Captured !".
std::string CameraListLabel(const std::vector<std::string>& list);

}  // namespace orvigui
