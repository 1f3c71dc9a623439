/*
 * Recovers from a night whose post-processing was cut short. It finds the detection file set aside
 * in an archived folder, merges into it the tracks of detection files written later, removes what
 * a cut merge left, and settles platesky's applied copies against their sources. SetAsideLeftIn
 * gives the path that TakeOnCutDetection works on, TakenOnText formats its TakenOn result for a
 * log line, and FinishPlateskyCopies runs on its own.
 */
#include "scheduler/cut_runs.h"

#include <algorithm>

#include "base/files.h"
#include "base/listing.h"
#include "common/detections/applied_copy.h"
#include "common/detections/meteor_count_line.h"
#include "lib/station/log.h"
#include "scheduler/detection_merge.h"
#include "scheduler/night_files.h"

using station::WriteLogLine;

namespace scheduler {

std::string SetAsideLeftIn(const std::string& archived) {
    std::string aside;
    // When several names match, the last one listed without "Subset" wins; the result is empty
    // when none match.
    for (const std::string& name : os::FileNames(archived, std::string("FTPdetectinfo_*.txt") + kSetAsideEnding)) {
        if (name.find("Subset") == std::string::npos) aside = archived + name;
    }
    return aside;
}

TakenOn TakeOnCutDetection(const std::string& aside, const std::string& archived) {
    TakenOn taken;
    // sizeof counts the terminating null, hence -1; stripping the ending gives the night's own
    // file path.
    const std::string night = aside.substr(0, aside.size() - (sizeof kSetAsideEnding - 1));
    WriteLogLine("The detection of this session again was cut short : " + night + " is taken from " + aside);
    // Picked and merging leftovers are removed before any merge, so they are not taken as later
    // detections.
    for (const char* ending : {kPickedEnding, kMergingEnding}) {
        for (const std::string& name : os::FileNames(archived, std::string("FTPdetectinfo_*") + ending)) {
            if (os::RemoveFile(archived + name)) WriteLogLine("Left by a cut merge, removed : " + archived + name);
        }
    }
    // The set-aside file's change stamp is the cutoff for which files count as later.
    const FileStamp kept = StampOf(aside);
    for (const auto& [name, stamp] : NightFilesIn(archived)) {
        // Files older than the set-aside one were there before the cut run detected again.
        if (stamp.changed < kept.changed) continue;
        const std::string path = archived + name;
        if (!common::detections::IsDetectionFile(path)) {
            // A batch detector stopped before its header: no tracks to take.
            if (path != night && os::RemoveFile(path)) WriteLogLine("No detection file, removed : " + path);
            continue;
        }
        // The set-aside file is both target and output, so tracks accumulate in it file by file; a
        // failure returns at once, keeping the merges already made and the files already removed.
        const DetectionMerge merge = MergeLaterDetections(aside, path, aside);
        if (!merge.done) {
            taken.error = path + " : " + merge.error;
            WriteLogLine("Left by a post-processing cut short, not merged : " + taken.error);
            return taken;
        }
        WriteLogLine("Left by a post-processing cut short : " + path + " : " + std::to_string(merge.added) +
                     " tracks of it added to " + aside);
        taken.added += merge.added;
        taken.addedFFNames.insert(taken.addedFFNames.end(), merge.addedFFNames.begin(), merge.addedFFNames.end());
        taken.files.push_back(name);
        // A merged file is removed, except the night's own path.
        if (path != night) os::RemoveFile(path);
    }
    return taken;
}

std::string TakenOnText(const TakenOn& taken, const std::string& counted) {
    // Empty when nothing was taken, so the caller can append it unconditionally; 4 tracks with
    // counted " tracks from " and files a, b give "; 4 tracks from a, b, left by ...".
    if (taken.files.empty()) return "";
    std::string files;
    for (const std::string& name : taken.files) files += (files.empty() ? "" : ", ") + name;
    return "; " + std::to_string(taken.added) + counted + files + ", left by a post-processing cut short";
}

void FinishPlateskyCopies(const std::string& archived) {
    std::vector<std::string> copies;
    for (const std::string& name : os::FileNames(archived, "FTPdetectinfo_*.txt")) {
        if (common::detections::IsAppliedCopyName(name)) copies.push_back(name);
    }
    // Longest names are settled first; the sort is stable, so equal lengths keep the listing
    // order.
    std::stable_sort(copies.begin(), copies.end(),
                     [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
    for (const std::string& name : copies) {
        const std::string copy = archived + name;
        const std::string source = archived + common::detections::AppliedCopySource(name);
        const bool whole = common::detections::IsDetectionFile(copy);
        // A copy replaces its source when the copy is a whole detection file and the source is
        // missing or changed no later than the copy; otherwise the copy is deleted.
        if (whole && (!os::FileExists(source) || !(StampOf(copy).changed < StampOf(source).changed))) {
            std::string why;
            if (os::RenameFile(copy, source, &why)) {
                WriteLogLine(copy + " renamed to " + source +
                             " : platesky's copy, left by a post-processing cut short");
            } else {
                WriteLogLine(copy + " Rename error : " + why);
            }
            continue;
        }
        // Logged only when the removal succeeds.
        if (os::RemoveFile(copy)) {
            WriteLogLine(copy + " removed : platesky's copy, " +
                         (whole ? "older than " + source : "no detection file"));
        }
    }
}

}  // namespace scheduler
