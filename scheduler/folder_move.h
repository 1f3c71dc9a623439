#pragma once
// Moving a whole folder where one rename cannot do it: into another file system, or onto a
// folder of the same name that is there already. Every file is copied and then removed on its
// own, so the source loses only what has safely arrived; a file that cannot be copied stays
// where it was, with the folders that hold it, and the move reports it.
#include <string>

namespace scheduler {

// Moves the folder `source` to the path `target` (its parents made when missing): by one
// rename when nothing is at the target and both lie on one file system, else file by file
// (files of the same name at the target replaced, folders merged). True when the source is
// gone; false with the first failure in *error otherwise.
bool MoveFolderTree(const std::string& source, const std::string& target, std::string* error = nullptr);

}  // namespace scheduler
