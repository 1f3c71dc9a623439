#include "calibration/platesky/applied_names.h"

namespace platesky {

std::string AppliedFileName(const std::string& inputPath) {
    const size_t slash = inputPath.find_last_of('/');
    const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    const size_t dot = inputPath.rfind('.');
    if (dot == std::string::npos || dot <= nameStart) return inputPath + "C.txt";
    return inputPath.substr(0, dot) + "C.txt";
}

std::string PartialFileName(const std::string& appliedPath) { return appliedPath + ".partial"; }

}  // namespace platesky
