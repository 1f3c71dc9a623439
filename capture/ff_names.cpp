#include "capture/ff_names.h"

namespace capture {
namespace {

bool Digits(const std::string& s, size_t from, size_t count, int* value) {
    int v = 0;
    for (size_t i = from; i < from + count; ++i) {
        if (s[i] < '0' || s[i] > '9') return false;
        v = v * 10 + (s[i] - '0');
    }
    *value = v;
    return true;
}

}  // namespace

std::optional<FFNameFields> ParseFFName(const std::string& name) {
    // FF_000123_20181022_031505_123_0012544.bin
    if (name.size() != 41 || name.compare(0, 3, "FF_") != 0 || name.compare(37, 4, ".bin") != 0)
        return std::nullopt;
    if (name[9] != '_' || name[18] != '_' || name[25] != '_' || name[29] != '_') return std::nullopt;
    FFNameFields f;
    bool ok = Digits(name, 3, 6, &f.camera) && Digits(name, 10, 4, &f.year) &&
              Digits(name, 14, 2, &f.month) && Digits(name, 16, 2, &f.day) &&
              Digits(name, 19, 2, &f.hour) && Digits(name, 21, 2, &f.minute) &&
              Digits(name, 23, 2, &f.second) && Digits(name, 26, 3, &f.millisecond) &&
              Digits(name, 30, 7, &f.firstFrame);
    if (!ok || f.month < 1 || f.month > 12 || f.day < 1 || f.day > 31 || f.hour > 23 ||
        f.minute > 59 || f.second > 60)
        return std::nullopt;
    return f;
}

std::string TrimRight(const std::string& text) {
    size_t end = text.size();
    while (end > 0 && (text[end - 1] == ' ' || text[end - 1] == '\r' || text[end - 1] == '\n' ||
                       text[end - 1] == '\t'))
        --end;
    return text.substr(0, end);
}

}  // namespace capture
