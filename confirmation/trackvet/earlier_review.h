#pragma once
// A night reviewed again: before the new review writes anything, the outputs of the earlier one
// move out of the way, into a dated folder inside the confirmed session folder, so that the
// session folder then holds the new review's decisions only (its detection files, FF copies,
// notes and snapshots are what the packaging sends) while nothing of the earlier review is lost.
#include <string>

#include "confirmation/trackvet/session_paths.h"

namespace trackvet {

// The folder an earlier review moves to: "EarlierReview_" + the stamp, with "_2", "_3", ... added
// while that name is taken.
constexpr const char* kEarlierReviewPrefix = "EarlierReview_";

// Moves what an earlier review left in the confirmed folder (the detection-format files, notes,
// RadiantAssoc.txt, FF copies and thumbnail sheets at its top, the snapshots in JPEGs) into a new
// folder named from `stamp`; the detection file being reviewed is never moved. True when there
// was nothing to move, or all of it moved (the folder in *aside, else empty). False with the
// reason in *error: what could not move stays where it was, and nothing may be written over it.
bool SetEarlierReviewAside(const SessionPaths& paths, const std::string& detectionPath, const std::string& stamp,
                           std::string* aside, std::string* error);

}  // namespace trackvet
