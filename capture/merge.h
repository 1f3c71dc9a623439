#pragma once
// The end-of-night merge: the subset detection files of all detection slots, one cursor each,
// merged into one FTPdetectinfo file ordered by the start time of each track's FF file (ties
// go to the lower slot), and the list of FF files that have detections, for the archive.
//
// Every track is carried whole, whatever its number of segments, and any number of slots may
// take part. A record that does not follow the format (a detector that died half-way through a
// write, a malformed line) is skipped and logged, and the merge goes on with the next record.
#include <string>
#include <vector>

#include "capture/capture_log.h"

namespace capture {

struct MergeResult {
    int tracks = 0;
    int skippedRecords = 0;
    std::vector<std::string> archiveList;  // bare FF names, each once, in merged order
};

// Creates mergedPath with the FTPdetectinfo header (FF folder, CAL folder) and merges the
// subset files into it. False (with *failed = the subset path) when a subset file cannot be
// opened; nothing is merged then.
bool MergeSubsetFiles(const std::vector<std::string>& subsetFiles, const std::string& mergedPath,
                      const std::string& ffFolder, const std::string& calFolder, CaptureLog& log,
                      MergeResult* result, std::string* failed);

// The FTPdetectinfo header block of a new file (eleven lines, "Meteor Count = 000000").
std::string DetectInfoHeader(const std::string& ffFolder, const std::string& calFolder);

}  // namespace capture
