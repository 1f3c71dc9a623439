/*
 * Builds the text of the capture boards' settings files from a spec, with fixed values for the
 * settings the spec leaves out.
 */
#include "tests/support/station/grabber_files.h"

#include "common/station/dongle_device_lines.h"
#include "common/text/format.h"

namespace station_maker {

std::string DonglesConfigText(const DonglesSpec& spec) {
    // Red blue swap is always 0; the other header values come straight from the spec.
    std::string text = common::text::Format(
        "Frame rate = %d\r\nRows = %d\r\nCols = %d\r\nFrames per FF file = %d\r\nConnection type = %d\r\n"
        "Video format 0 NTSC 1 PAL = %d\r\nRed blue swap = 0\r\nVertical flip = %d\r\n",
        spec.frameRate, spec.rows, spec.cols, spec.framesPerFF, spec.connectionType, spec.videoFormat,
        spec.verticalFlip);
    // Device lines stop at whichever is shorter, the spec's devices or the library's ordinal
    // labels; extra devices are dropped without notice.
    for (size_t k = 0; k < spec.devices.size() && k < common::station::kDeviceLineOrdinals.size(); ++k) {
        const DongleDevice& d = spec.devices[k];
        text += common::text::Format("%s PC assigned device, camera, brightness, contrast = %d, %d, %d, %d\r\n",
                                     common::station::kDeviceLineOrdinals[k], d.device, d.camera, d.brightness, d.contrast);
    }
    return text;
}

std::string Sensoray812ConfigText(const Sensoray812Spec& spec) {
    // %g prints the version 1.61 as "1.61". Contrast, saturation, brightness and hue are fixed.
    return common::text::Format(
        "Version = %g\r\nSensoray board # (0 based) = %d\r\nVideo system (1 for PAL) = %d\r\nResolution mode = %d\r\n"
        "Frames per FF = %d\r\nContrast = 128\r\nSaturation = 100\r\nBrightness = 120\r\nHue = 0\r\n",
        spec.version, spec.board, spec.videoSystem, spec.resolutionMode, spec.framesPerFF);
}

}  // namespace station_maker
