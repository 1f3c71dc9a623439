/*
 * Builds the two output paths: the final copy's path by the shared applied-copy rule, and its
 * temporary ".partial" sibling.
 */
#include "calibration/platesky/applied_names.h"

#include "common/detections/applied_copy.h"

namespace platesky {

std::string AppliedFileName(const std::string& inputPath) { return common::detections::AppliedCopyPath(inputPath); }

std::string PartialFileName(const std::string& appliedPath) { return appliedPath + ".partial"; }

}  // namespace platesky
