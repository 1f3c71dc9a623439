#pragma once
// The end-of-night merge: the subset detection files of all detection slots, one cursor each,
// merged into one FTPdetectinfo file ordered by the start time of each track's FF file (ties
// go to the lower slot), and the list of FF files that have detections, for the archive.
//
// Any number of slots may take part: past 100 subset files a file is open only while one of its
// records is read, so the merge never meets the process's open-file limit. A record that does not follow the format (a detector that
// died half-way through a write, a malformed line) is skipped and logged, and the merge goes on
// with the next record. The merged file is written through the common FTPdetectinfo writer, so
// a track keeps at most FTPMaxSegments segments, as every reader of the file does.
//
// The merged file is written under a hidden temporary name in its folder (MergeTemporaryPath)
// and takes its own name only when it is whole, its count line and close included.
//
// A failure never ends the program here: a subset file that cannot be read leaves its slot out,
// a merged file that cannot be created or written (a full disk) is removed and reported by name,
// with the subset files that keep its tracks, and the archive list is still made from every
// readable record, so that the night's FF files with detections are archived. The result's exit
// code tells the session the merge failed.
#include <functional>
#include <string>
#include <vector>

namespace common::detections {

struct FTPMeteorRecord;

// Where the merge reports the records it leaves out and what it could not do: the capture's
// console and log, or another program's console.
class MergeReport {
public:
    virtual ~MergeReport() = default;
    virtual void ToConsoleAndLog(const std::string& text) = 0;
    virtual void ToLog(const std::string& text) = 0;
};

struct MergeResult {
    int tracks = 0;          // tracks written to the merged file
    int skippedRecords = 0;
    int exitCode = 0;        // 0, kExitMergeOpen or kExitMergeWrite
    std::vector<std::string> archiveList;  // bare FF names, each once, in merged order
};

// Given a track as read, writes it as it should be merged and returns true, or returns false
// to leave it out (it is then neither written nor archived).
using TrackTransform = std::function<bool(FTPMeteorRecord& track)>;

MergeResult MergeSubsetFiles(const std::vector<std::string>& subsetFiles, const std::string& mergedPath,
                             const std::string& ffFolder, const std::string& calFolder, MergeReport& log,
                             const TrackTransform& transform = nullptr);

// Where the merged file is written until it is whole: ".<name>.tmp" in its folder.
std::string MergeTemporaryPath(const std::string& mergedPath);

}  // namespace common::detections
