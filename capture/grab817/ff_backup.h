#pragma once
// The end-of-night backup of grab817: one FF file of every camera copied into the session's
// backup folder. The names are walked in the order their writes ended, from the middle of the
// night (entry floor(last / 2), last being the index of the newest) up to the entry before the
// newest, which is never taken; the first file met of each camera is copied, and the walk stops
// once every camera has one. Copies are made with the file system, never through a shell.
#include <functional>
#include <string>
#include <vector>

namespace grab817 {

struct BackupResult {
    std::vector<std::string> copied;  // the names copied
    int failed = 0;                   // copies that could not be made
};

// say: the console and log lines (a copy that fails is named).
BackupResult BackupOneFFPerCamera(const std::vector<std::string>& names, const std::string& capturedFolder,
                                  const std::string& backupFolder, int cameras,
                                  const std::function<void(const std::string&)>& say);

}  // namespace grab817
