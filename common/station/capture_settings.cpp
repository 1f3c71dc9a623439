// DonglesConfig.txt readers. The file is edited by hand, often on Windows, so lines are taken
// one at a time; a label is skipped up to its '=' and the order of the lines is the format.
#include <cstdio>

#include "common/station/capture_settings.h"
#include "common/text/text_lines.h"
#include "base/console.h"
#include "common/text/format.h"

using common::text::Format;

namespace common::station {

namespace {

// The eight settings in file order; a line that does not scan leaves its field alone.
bool ReadSettingLines(common::text::TextLineReader& in, CaptureSettings& s) {
    // These pointers follow the file's order, not the record's, so the loop fills swap and flip
    // last even though the struct declares them earlier.
    int32_t* fields[] = {&s.frameRate,      &s.rows,        &s.cols,        &s.framesPerFF,
                         &s.connectionType, &s.videoFormat, &s.swapRedBlue, &s.flipVertical};
    std::string line;
    int k = 0;
    for (int32_t* field : fields) {
        ++k;
        // When the file ends early, the fields read so far keep their values and the rest keep
        // what they held. Returning false makes ReadDonglesConfig skip the device lines.
        if (!common::text::ReadLabelledLine(in, line)) {
            common::text::ReportWarning(Format("%s ends after %d of its 8 settings", in.Path().c_str(), k - 1));
            return false;
        }
        // A line that is read but does not scan only raises a warning, and the loop goes on. Each
        // later value therefore still comes from its own line, and nothing shifts.
        if (!common::text::LabelledInt(line, *field)) {
            common::text::ReportWarning(Format("setting %d on line %lld of %s does not scan: \"%.60s\"", k,
                                               static_cast<long long>(in.LineNumber()), in.Path().c_str(),
                                               line.c_str()));
        }
    }
    return true;
}

bool Open(common::text::TextLineReader& in, CaptureSettings& s, const std::string& baseName) {
    std::string path = baseName + ".txt";
    if (!in.Open(path)) {
        os::ConsoleWrite(
            Format("====> Could not find settings file %s, switching to default settings\n", path.c_str()));
        // On a missing file only defaultFlag changes. The caller's earlier values remain and are
        // used as the settings.
        s.defaultFlag = 1;
        return false;
    }
    // The reset comes only after a successful open, so a missing file never wipes the caller's
    // values.
    s = CaptureSettings{};  // nothing of an earlier reading stays
    s.defaultFlag = 0;
    return true;
}

}  // namespace

void ReadDonglesConfig(CaptureSettings& settings, const std::string& baseName) {
    common::text::TextLineReader in;
    if (!Open(in, settings, baseName)) return;
    if (!ReadSettingLines(in, settings)) return;
    std::string line;
    for (int slot = 0; slot < CaptureDeviceSlots; ++slot) {
        if (!common::text::ReadLabelledLine(in, line)) {
            common::text::ReportWarning(Format("%s ends after %d of its %d device lines", in.Path().c_str(),
                                               slot, CaptureDeviceSlots));
            return;
        }
        int values[4] = {0, 0, 0, 0};
        std::string text = common::text::LabelledText(line);
        // sscanf stops at the first mismatch but keeps what it stored before. For example, "2,
        // 101, x" scans 2, giving device 2 and camera 101. On an empty text it returns EOF, which
        // is negative.
        int scanned = std::sscanf(text.c_str(), "%d , %d , %d , %d", &values[0], &values[1],
                                  &values[2], &values[3]);
        if (scanned < 4) {
            common::text::ReportWarning(Format("device line %lld of %s gives %d of its 4 values",
                                               static_cast<long long>(in.LineNumber()), in.Path().c_str(),
                                               scanned < 0 ? 0 : scanned));
        }
        std::array<int32_t, CaptureDeviceSlots>* fields[] = {&settings.deviceIndex, &settings.camera,
                                                             &settings.brightness, &settings.contrast};
        // Only the scanned values are stored. After the reset, an unscanned device keeps -1 and an
        // unscanned camera, brightness or contrast keeps 0. A negative scanned count stores
        // nothing.
        for (int v = 0; v < scanned && v < 4; ++v) (*fields[v])[static_cast<size_t>(slot)] = values[v];
    }
}

void ReadSettings2255(CaptureSettings& settings, const std::string& baseName) {
    common::text::TextLineReader in;
    if (!Open(in, settings, baseName)) return;
    // The result is ignored: after an early end the fallbacks below still run, and the fields
    // never read keep their member defaults from the reset.
    ReadSettingLines(in, settings);
    // Only negative values fall back; 0 is kept as written. For example, a frame rate of 0 stays
    // 0, while -1 becomes 30.
    auto fallBack = [](int32_t& value, int32_t standard) {
        if (value < 0) value = standard;
    };
    fallBack(settings.frameRate, 30);
    fallBack(settings.rows, 480);
    fallBack(settings.cols, 640);
    fallBack(settings.framesPerFF, 256);
    fallBack(settings.connectionType, 0);
    fallBack(settings.videoFormat, 0);
    fallBack(settings.swapRedBlue, 0);
    fallBack(settings.flipVertical, 1);
}

}  // namespace common::station
