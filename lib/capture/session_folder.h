#pragma once
// The session folders of a capture, and the files that capture runs started in the same second
// share in them.
//
// A session folder is named by the second the session starts ("%04d_%02d_%02d_%02d_%02d_%02d"
// under ORVI/CapturedFiles/ and ORVI/ArchivedFiles/). Several runs may share one: the 812
// boards of a station, one program each, started together. A run never uses a folder that
// already holds a run of one of its cameras (or its subset files): a clock that shows a second
// again, or a second program of the same cameras, takes the next free second for the names.
//
// The runs of a folder are listed in CaptureRuns.txt there, one line each: the run's capture log
// name and its cameras. The first run keeps the usual file names; a run that joins a folder
// names its capture and timing logs after its lowest camera ("CaptureStats_000309.log"), and
// CameraTimeOffsets.txt gathers the rows of every run. The choice of the folder and the
// offsets are done under the station's session lock (on ORVI/CapturedFiles), so runs that start
// or end at the same moment take turns.
//
// A capture killed in the middle of its archive step leaves the copy it was making under a
// hidden temporary name in the session's ArchivedFiles (grab817: FFbackupFiles) folder
// (".FF_....bin.XXXXXX.tmp", os::CopyFile). The next run to claim its folders removes those of
// every session whose capture no longer runs (no capture log of the session in use).
#include <string>
#include <vector>

#include "base/clock.h"

namespace capture {

// What a run is, for the folder it may use.
struct RunIdentity {
    std::vector<int> cameras;
    std::vector<std::string> subsetNames;  // bare names of its subset detection files
    bool archiveFolder = false;            // archive flag 1 or more: an ArchivedFiles folder too,
                                           // which then holds the subset files
};

struct SessionFolders {
    os::UtcTime time;          // the clock when the folder was chosen: the session time
    std::string name;          // the folders' name, the session time's second or a later one
    std::string captured;      // ends with '/'
    std::string archive;       // ends with '/'; the captured folder without an archive folder
    std::string logTag;        // "" for a folder's first run, else "_%06d" of its lowest camera
    int secondsSkipped = 0;    // seconds passed over because their folders held a run of ours
    std::string firstName;     // the session time's own name, when it was passed over
    std::vector<std::string> removedTemporaries;  // FF files left half-written by a killed run
    std::vector<std::string> removedArchiveCopies;  // "ArchivedFiles/<session>/<entry>": unfinished copies
};

enum class FolderFailure { None, SessionLock, NoFreeSecond, Captured, Archive };

// Chooses, makes and claims the session folders under base ("<base>ORVI/..."), reading the
// session time under the session lock. On failure the reason, naming the folder, is in *error.
FolderFailure ClaimSessionFolders(const std::string& base, const RunIdentity& run, SessionFolders* out,
                                  std::string* error);

// A run's file name: stem + tag + extension ("CaptureStats" "_000309" ".log").
std::string RunFileName(const std::string& stem, const std::string& tag, const std::string& extension);

// Writes a run's CameraTimeOffsets.txt table (the header and the run's rows) as the whole file
// at path, with the rows of the other runs' cameras that the file already holds kept before
// them, under the session lock of base. False with *error naming the file.
bool WriteSharedTimeOffsets(const std::string& base, const std::string& path, const std::string& table,
                            const std::vector<int>& cameras, std::string* error);

// Removes the FF files that a writer of these cameras left half-written (*.bin.tmp) in the
// folder; their names.
std::vector<std::string> RemoveFFTemporaries(const std::string& folder, const std::vector<int>& cameras);

}  // namespace capture
