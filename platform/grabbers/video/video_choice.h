#pragma once
// Which video devices a program talks to. The simulated devices are used only when a setting
// asks for them, never because no real device was found:
//
//   ORVI_GRABBER=simulated   the simulated sky (video_sim.h, with its own settings)
//   unset or anything else   V4L2 (video_v4l2.h)
#include <memory>
#include <string>

#include "platform/grabbers/video/video_kit.h"

namespace grabbers::video {

enum class VideoBackend { V4l2, Simulated };

VideoBackend VideoBackendFromEnvironment();

// A kit of that backend; problems with the simulated devices' settings are named in *problems.
std::unique_ptr<VideoKit> MakeVideoKit(VideoBackend backend, std::string* problems = nullptr);

}  // namespace grabbers::video
