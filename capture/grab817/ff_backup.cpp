/*
 * Walks the finished FF names from the middle of the list and copies the first valid name of each
 * camera from the captured folder to the backup folder, counting the copies that fail.
 */
#include "capture/grab817/ff_backup.h"

#include <set>

#include "common/ff/ff_file.h"
#include "common/text/text_lines.h"
#include "base/files.h"

namespace grab817 {

BackupResult BackupOneFFPerCamera(const std::vector<std::string>& names, const std::string& captured,
                                  const std::string& backup, int cameras,
                                  const std::function<void(const std::string&)>& say) {
    BackupResult result;
    const long last = static_cast<long>(names.size()) - 1;
    std::set<int> done;
    // With 5 names last is 4, so i takes 2 and 3. With one name last is 0 and the loop does not
    // run. With none, last is -1, i starts at 0, and i < last stops the loop.
    for (long i = last / 2; i >= 0 && i < last && static_cast<int>(done.size()) < cameras; ++i) {
        const std::string& name = names[static_cast<size_t>(i)];
        // Only names of the written form reach a path.
        auto fields = common::ff::ParseFFName(name);
        // A camera is marked done before its copy is tried, so a failed copy is not retried with a
        // later file.
        if (!fields || !done.insert(fields->camera).second) continue;
        std::string error;
        if (os::CopyFile(captured + name, backup + name, &error)) {
            result.copied.push_back(name);
        } else {
            say(common::text::Format(" ===> %s not copied to the backup folder: %s\n", name.c_str(), error.c_str()));
            ++result.failed;
        }
    }
    return result;
}

}  // namespace grab817
