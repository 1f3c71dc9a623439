#pragma once
// Capture settings from DonglesConfig.txt (the readers add ".txt" to the base name). Eight
// "label = value" lines taken by position, in this order:
//   ideal frame rate, rows, cols, frames per FF file, connection type, video format,
//   red/blue swap flag, vertical flip flag
// then, for the USB dongle programs, eight device lines "label = device, camera, brightness,
// contrast" (device -1: slot unused). A label ends at its first '=' and may hold commas.
#include <array>
#include <cstdint>
#include <string>

namespace common::station {

constexpr int32_t CaptureDeviceSlots = 8;

// Fields in record order, which differs from the file order (swap and flip come first here).
// The member defaults are those ReadSettings2255 gives negative values; device slots unused.
struct CaptureSettings {
    int32_t defaultFlag = 0;  // 1: the file was missing, the caller's values stand
    int32_t frameRate = 30;
    int32_t rows = 480;
    int32_t cols = 640;
    int32_t framesPerFF = 256;
    int32_t swapRedBlue = 0;
    int32_t flipVertical = 1;
    int32_t connectionType = 0;
    int32_t videoFormat = 0;
    std::array<int32_t, CaptureDeviceSlots> deviceIndex{-1, -1, -1, -1, -1, -1, -1, -1};
    std::array<int32_t, CaptureDeviceSlots> camera{};
    std::array<int32_t, CaptureDeviceSlots> brightness{};  // percent
    std::array<int32_t, CaptureDeviceSlots> contrast{};    // percent
};

// All eight settings and the eight device lines (USB dongle programs). Missing file: prints
// a notice, sets defaultFlag to 1 and touches nothing else. Otherwise the record is first set
// to its member defaults, so a value that does not scan (warned) keeps its default.
void ReadDonglesConfig(CaptureSettings& settings, const std::string& baseName);

// The eight settings only (frame-grabber programs); every negative setting gets its default:
// frame rate 30, rows 480, cols 640, frames per FF 256, connection 0, format 0, swap 0, flip 1.
void ReadSettings2255(CaptureSettings& settings, const std::string& baseName);

}  // namespace common::station
