#pragma once
// The night's detection file and a second detection of the same session: when the capture
// left FF files undetected (its detector hung), the batch detector runs on the whole session
// afterwards, and its tracks of the FF files the night's file has no track of are added to the
// night's file. The night's own tracks stay as they are (their CAL names, their values); the
// batch detector's tracks of FF files the night detected are left out, so no track is doubled.
#include <string>
#include <vector>

namespace scheduler {

// The number in the capture's line " Undetected FF files = %d" (the last such line) of a
// CaptureStats.log; 0 when the log or the line is missing or the number does not read.
int UndetectedFFFiles(const std::string& captureStatsLog);

struct DetectionMerge {
    bool done = false;                     // the merged file is in place
    int added = 0;                         // tracks added from the later file
    int tracks = 0;                        // tracks in the merged file
    std::vector<std::string> addedFFNames;  // the bare FF names those tracks are in
    std::string error;                     // why it was not done
};

// The temporary files of a merge beside its target: the later file's tracks picked, and the
// merged file until it is renamed over the target.
inline constexpr char kPickedEnding[] = ".added";
inline constexpr char kMergingEnding[] = ".merging";

// Writes the tracks of `night` and those of `later` whose FF file has no track in `night`,
// ordered by time (a night's track first where two start together), into `target`: through a
// temporary file beside it that is renamed over it only when complete, so that a failure (a
// full disk) leaves `target` as it was. The header's folders are the night file's.
DetectionMerge MergeLaterDetections(const std::string& night, const std::string& later, const std::string& target);

}  // namespace scheduler
