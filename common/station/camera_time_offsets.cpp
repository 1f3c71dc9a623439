/*
 * Builds a fixed-width table of camera numbers, a time offset always written as +0.00, site codes
 * and station names, with CR LF line ends, and writes it to a file. Index k of the camera numbers
 * goes with index k of the sites. Both writers open the file in binary mode so the CR LF pairs are
 * written unchanged. WriteCameraTimeOffsets ends the program when the file cannot be opened, while
 * TryWriteCameraTimeOffsets reports that failure through *error instead.
 */
#include "common/station/camera_time_offsets.h"

#include <algorithm>
#include <cstdio>

#include "common/text/text_lines.h"
#include "base/fatal.h"
#include "base/console.h"
#include "common/text/format.h"

using common::text::Format;

namespace common::station {

std::string CameraTimeOffsetsText(int32_t channelCount, std::span<const int32_t> cameraNumbers,
                                  std::span<const CameraSiteRecord> sites) {
    std::string text = " Cam#   DeltaT(sec)  Code  Station Name    \r\n"
                       "------  -----------  ----  ----------------\r\n";
    // A negative channelCount counts as 0, and rows stop at the shortest input: a channelCount of
    // 8 with 5 numbers and 6 sites gives 5 rows.
    size_t channels = std::min({static_cast<size_t>(std::max(channelCount, 0)), cameraNumbers.size(),
                                sites.size()});
    for (size_t k = 0; k < channels; ++k) {
        // A negative camera number leaves its channel out of the table.
        if (cameraNumbers[k] < 0) continue;
        // %4.4s cuts the site code to four characters and right-aligns it in four columns.
        text += Format("%-6d   +0.00        %4.4s  %s\r\n", cameraNumbers[k], sites[k].siteCode.c_str(),
                       sites[k].stationName.c_str());
    }
    return text;
}

namespace {

// Writes and closes; false when either fails.
bool WriteAndClose(std::FILE* file, const std::string& text) {
    bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    // The file is closed even when the write failed, and either failure makes the result false.
    bool closed = std::fclose(file) == 0;
    return written && closed;
}

}  // namespace

bool WriteCameraTimeOffsets(const std::string& path, int32_t channelCount,
                            std::span<const int32_t> cameraNumbers,
                            std::span<const CameraSiteRecord> sites) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        os::FatalExit(Format(" Cannot open the %s file for writing ", path.c_str()), 1, 10.0);
    }
    if (!WriteAndClose(file, CameraTimeOffsetsText(channelCount, cameraNumbers, sites))) {
        os::ConsoleWrite(Format(" ERROR: cannot write the %s file\n", path.c_str()));
        return false;
    }
    return true;
}

bool TryWriteCameraTimeOffsets(const std::string& path, int32_t channelCount,
                               std::span<const int32_t> cameraNumbers,
                               std::span<const CameraSiteRecord> sites, std::string* error) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        if (error != nullptr) *error = Format("Cannot open the %s file for writing", path.c_str());
        return false;
    }
    if (!WriteAndClose(file, CameraTimeOffsetsText(channelCount, cameraNumbers, sites))) {
        if (error != nullptr) *error = Format("cannot write the %s file", path.c_str());
        return false;
    }
    return true;
}

}  // namespace common::station
