#pragma once
// clipreel: for every camera of an FTPdetectinfo file, one AVI movie of its tracks in time order.
// Each track contributes the video frames from its first to its last measured frame, rebuilt
// from its FF file (the mean plane, with the pixels whose maximum fell in that frame), contrast
// stretched, stamped with camera and time, at 10 frames per second. The movies are named
// "CAM_<camera>_Meteors_<yyyymmdd>.avi" and land in the FF folder of the file's header.
//
//   clipreel [format [FTPdetectinfo]]
//
// format: 0 builds every frame and writes nothing; any other value writes AVI movies. Missing
// arguments are asked for at the console and in the detection-file dialog.
// Exit codes: 0 done; 1 the detection file cannot be read, or a question nobody answered;
// 3 a movie could not be created or written (named on the console; the other cameras go on).
#include <string>
#include <vector>

namespace clipreel {

constexpr double kVersion = 2.30;
constexpr int kMovieFailedExit = 3;

int RunClipreel(const std::vector<std::string>& args);

}  // namespace clipreel
