#pragma once
// Moving or copying one file or folder to a new place and name, making the target folder when
// it does not exist yet, as the scheduler moves session folders and detection files around.
#include <string>

namespace scheduler {

// Moves source (a file or folder) to targetPath, a folder followed by the new name; a
// targetPath ending in '/' keeps the item's own name. The target folder is made when missing.
// An existing file of that name is replaced; an existing folder of that name receives the
// source folder's content (merged, files replaced). Across file systems the item is copied,
// then removed. Throws std::runtime_error naming the item and the reason on failure.
bool ShellMoveItem(const std::string& source, const std::string& targetPath);

// The same, but copies: the source stays. A file that cannot be copied whole (a full disk)
// leaves nothing under the target's name, and the error names it.
bool ShellCopyItem(const std::string& source, const std::string& targetPath);

}  // namespace scheduler
