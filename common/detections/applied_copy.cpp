/*
 * Maps a detection file's path to its "C.txt" copy and back from the copy's name; the last two
 * functions match names by a case-insensitive ".txt" with a 'C' before it.
 */
#include "common/detections/applied_copy.h"

#include <strings.h>

namespace common::detections {
namespace {

constexpr char kExtension[] = ".txt";
constexpr size_t kExtensionLength = sizeof kExtension - 1;

}  // namespace

std::string AppliedCopyPath(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    const size_t dot = path.rfind('.');
    // A dot at or before the name's start belongs to a folder or begins the name, so "/a.b/night"
    // gives "/a.b/nightC.txt".
    if (dot == std::string::npos || dot <= nameStart) return path + "C.txt";
    return path.substr(0, dot) + "C.txt";
}

bool IsAppliedCopyName(const std::string& name) {
    // At least one character before ".txt" is needed to hold the 'C', so a name of 5 characters
    // such as "C.txt" is no copy.
    return name.size() > kExtensionLength + 1 &&
           strcasecmp(name.c_str() + name.size() - kExtensionLength, kExtension) == 0 &&
           name[name.size() - kExtensionLength - 1] == 'C';
}

std::string AppliedCopySource(const std::string& name) {
    if (!IsAppliedCopyName(name)) return "";
    // The extension keeps its case: "xC.TXT" gives "x.TXT".
    return name.substr(0, name.size() - kExtensionLength - 1) + name.substr(name.size() - kExtensionLength);
}

}  // namespace common::detections
