#pragma once
// CameraTimeOffsets.txt, written per session by the capture programs (nothing in the suite
// reads it back):
//    Cam#   DeltaT(sec)  Code  Station Name
//   ------  -----------  ----  ----------------
//   123      +0.00         ABC  Some Observatory
// one row per channel whose camera number is 0 or more, in channel order.
#include <cstdint>
#include <span>
#include <string>

#include "common/station/camera_sites.h"

namespace common::station {

// The table's text (CR LF line ends) for the first channelCount channels, as the writers write it.
std::string CameraTimeOffsetsText(int32_t channelCount, std::span<const int32_t> cameraNumbers,
                                  std::span<const CameraSiteRecord> sites);

// Writes the table for the first channelCount channels (no more than both spans hold).
// Cannot create: fatal, exit code 1. False, with a message, when writing or closing fails.
bool WriteCameraTimeOffsets(const std::string& path, int32_t channelCount,
                            std::span<const int32_t> cameraNumbers,
                            std::span<const CameraSiteRecord> sites);

// The same, for callers that must finish their own work after a failure: never ends the
// program; false, with the reason in *error, when the file cannot be created, written or closed.
bool TryWriteCameraTimeOffsets(const std::string& path, int32_t channelCount,
                               std::span<const int32_t> cameraNumbers,
                               std::span<const CameraSiteRecord> sites, std::string* error);

}  // namespace common::station
