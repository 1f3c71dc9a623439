// FF names: built from the UT at which a block's first frame is compressed, parsed back for
// the camera, time and first frame that every program takes from a file's name.
#include <cstdio>
#include <string>
#include <string_view>

#include "common/ff/ff_file.h"
#include "common/ff/ff_names.h"
#include "base/clock.h"
#include "base/fatal.h"

namespace common::ff {

// Copies the fields of os::SystemTimeUTC into the out-parameters.
void SystemTimeUTC(int32_t* year, int32_t* month, int32_t* day, int32_t* hour, int32_t* minute, int32_t* second,
                   int32_t* millisecond) {
    os::UtcTime now = os::SystemTimeUTC();
    *year = now.year;
    *month = now.month;
    *day = now.day;
    *hour = now.hour;
    *minute = now.minute;
    *second = now.second;
    *millisecond = now.millisecond;
}

// The time is read when the name is built, so it is the UT of this call. %06li and %07li set only
// minimum widths: a camera above 999999 or a frame above 9999999 gives a longer name.
void MTPcompression_UChar_FilenameBuild(FFcompressionState* state, int32_t frameNumber) {
    int32_t year, month, day, hour, minute, second, millisecond;
    SystemTimeUTC(&year, &month, &day, &hour, &minute, &second, &millisecond);
    int length = std::snprintf(state->path, sizeof state->path,
                               "%sFF_%06li_%04li%02li%02li_%02li%02li%02li_%03li_%07li.bin", state->folder, static_cast<long>(state->camera), static_cast<long>(year), static_cast<long>(month),
                  static_cast<long>(day), static_cast<long>(hour), static_cast<long>(minute),
                  static_cast<long>(second), static_cast<long>(millisecond), static_cast<long>(frameNumber));
    // A path that does not fit state->path, or a formatting error, ends the program.
    if (length < 0 || length >= static_cast<int>(sizeof state->path))
        os::FatalExit(std::string("ERROR ===> FF path too long in MTPcompression_UChar_FilenameBuild\n           ") +
                          state->folder,
                      1, 10.0);
    // The bare name starts at the character before the last 'F' of the path.
    std::string_view path(state->path);
    // The name's part after the folder holds no 'F' but "FF_". The last 'F' is therefore the
    // second one, and lastF - 1 is where the name starts. At most 41 characters are copied.
    size_t lastF = path.rfind('F');
    size_t start = (lastF == std::string_view::npos || lastF == 0) ? 0 : lastF - 1;
    std::snprintf(state->name, sizeof state->name, "%.41s", state->path + start);
}

void MTPcompression_UChar_FilenameParse(const char* path, int32_t* year, int32_t* month, int32_t* day, int32_t* hour,
                                        int32_t* minute, int32_t* second, int32_t* millisecond, int32_t* camera,
                                        int32_t* firstFrame) {
    // A null path becomes empty text, which fails the length check below and ends the program.
    std::string_view text(path != nullptr ? path : "");
    size_t dot = text.rfind('.');
    size_t lastF = text.rfind('F');
    // A path without '.' or 'F', or whose name would reach outside it, has no name of a valid
    // length: it is reported as such instead of being read past its ends.
    long length = 0;
    bool inside = false;
    if (dot != std::string_view::npos && lastF != std::string_view::npos) {
        // The name runs from lastF - 1 through dot + 3, the end of ".bin", so its length is dot -
        // lastF + 5. A 41-character name starting at s has lastF = s + 1 and dot = s + 37, which
        // gives 41.
        length = static_cast<long>(dot) - static_cast<long>(lastF) + 5;
        inside = lastF >= 1 && lastF - 1 + static_cast<size_t>(length > 0 ? length : 0) <= text.size();
    }
    if (!inside) length = 0;
    // Only the two name lengths are accepted; any other length ends the program with code 1.
    if (length != 37 && length != 41) {
        char message[128];
        std::snprintf(message, sizeof message,
                      "ERROR ===> FF filename length %d not 37 or 41 in MTPcompression_UChar_FilenameParse\n",
                      static_cast<int>(length));
        os::FatalExit(std::string(message) + "           " + std::string(text), 1, 15.0);
    }
    // If the name fails to parse, the out-parameters get the fields of a default FFNameFields.
    const std::optional<FFNameFields> f =
        ParseFFName(std::string(text.substr(lastF - 1, static_cast<size_t>(length))), true);
    const FFNameFields fields = f.value_or(FFNameFields{});
    *camera = fields.camera;
    *year = fields.year;
    *month = fields.month;
    *day = fields.day;
    *hour = fields.hour;
    *minute = fields.minute;
    *second = fields.second;
    *millisecond = fields.millisecond;
    *firstFrame = fields.firstFrame;
}

namespace {

// Reads count decimal digits of s from position from, with no bounds check; callers keep them
// inside s. The value is stored only when every character is a digit, and seven digits fit in
// int32_t.
bool Digits(const std::string& s, size_t from, size_t count, int32_t* value) {
    int32_t v = 0;
    for (size_t i = from; i < from + count; ++i) {
        if (s[i] < '0' || s[i] > '9') return false;
        v = v * 10 + (s[i] - '0');
    }
    *value = v;
    return true;
}

}  // namespace

std::optional<FFNameFields> ParseFFName(const std::string& name, bool acceptOlderForm) {
    // FF_000123_20181022_031505_123_0012544.bin, or FF123_20181022_031505_123_0012544.bin
    size_t cameraDigits;
    // The form is chosen by the length and the separator after the camera. Length 41 with "FF_"
    // and '_' at 9 means 6 camera digits. Length 37 with "FF" and '_' at 5, allowed only when
    // acceptOlderForm is set, means 3 camera digits.
    if (name.size() == 41 && name.compare(0, 3, "FF_") == 0 && name[9] == '_')
        cameraDigits = 6;
    else if (acceptOlderForm && name.size() == 37 && name.compare(0, 2, "FF") == 0 && name[5] == '_')
        cameraDigits = 3;
    else
        return std::nullopt;
    // Offset of the date field; the rest of the name is laid out the same in both forms.
    const size_t d = name.size() - 31;
    // d is 10 for 41 characters and 6 for 37. The separators sit at d + 8, d + 15 and d + 19, and
    // ".bin" starts at d + 27.
    if (name[d + 8] != '_' || name[d + 15] != '_' || name[d + 19] != '_' ||
        name.compare(d + 27, 4, ".bin") != 0)
        return std::nullopt;
    FFNameFields f;
    f.olderForm = cameraDigits == 3;
    // The camera digits end just before the '_' at d - 1, so they start at 3 in the written form
    // and at 2 in the older form.
    bool ok = Digits(name, d - 1 - cameraDigits, cameraDigits, &f.camera) && Digits(name, d, 4, &f.year) &&
              Digits(name, d + 4, 2, &f.month) && Digits(name, d + 6, 2, &f.day) &&
              Digits(name, d + 9, 2, &f.hour) && Digits(name, d + 11, 2, &f.minute) &&
              Digits(name, d + 13, 2, &f.second) && Digits(name, d + 16, 3, &f.millisecond) &&
              Digits(name, d + 20, 7, &f.firstFrame);
    // Digits are never negative, so only the upper bounds are checked for the time. A second of 60
    // is allowed, and the day is not checked against its month.
    if (!ok || f.month < 1 || f.month > 12 || f.day < 1 || f.day > 31 || f.hour > 23 || f.minute > 59 ||
        f.second > 60)
        return std::nullopt;
    return f;
}

// The first "FF_" wins, and the older form is tried only when the text has no "FF_" at all. A
// substring cut short by the text's end fails ParseFFName's length check.
std::optional<FFNameFields> FindFFName(const std::string& text) {
    const size_t written = text.find("FF_");
    if (written != std::string::npos) return ParseFFName(text.substr(written, 41));
    const size_t older = text.find("FF");
    if (older == std::string::npos) return std::nullopt;
    return ParseFFName(text.substr(older, 37), true);
}

// Keeps the first 41 characters of a line that holds "FF_" anywhere, and otherwise the first 37. A
// shorter line is returned whole.
std::string CutFFListingLine(const std::string& line) {
    const size_t keep = line.find("FF_") != std::string::npos ? 41 : 37;
    return line.substr(0, keep);
}

}  // namespace common::ff
