/*
 * Writes the decimated build's two merged detection files for a night. Each pass runs
 * MergeSubsetFiles over every subset file with a track filter that keeps, drops or rewrites each
 * record, then hands the files the merge names to the archive step. The outcome sums the tracks of
 * both passes and lists both merged paths.
 */
#include "capture/grab812/merge_812dec.h"

#include "lib/capture/exit_codes.h"
#include "capture/grab812/move_decimated.h"
#include "common/detections/subset_merge.h"
#include "common/text/text_lines.h"
#include "base/fatal.h"

using common::cal::CALrecord;
using common::detections::FTPMeteorRecord;

namespace grab812 {

capture::MergeOutcome MergeDecimatedNight(const capture::MergeContext& context, int first, int interleave) {
    capture::MergeOutcome outcome;
    const os::UtcTime& t = context.nameTime;
    auto pass = [&](int low, int high, const common::detections::TrackTransform& transform) {
        std::string name = common::text::Format("FTPdetectinfo_%06d%06d_%04d_%02d_%02d_%02d_%02d_%02d.txt", low, high, t.year,
                                                t.month, t.day, t.hour, t.minute, t.second);
        context.log->Both("\n Combining %d Detectinfo files into %s\n", static_cast<int>(context.subsetFiles.size()),
                          name.c_str());
        std::string path = context.archiveFolder + name;
        common::detections::MergeResult merged = common::detections::MergeSubsetFiles(context.subsetFiles, path, context.archiveFolder,
                                                                context.calFolder, *context.log, transform);
        if (merged.skippedRecords > 0)
            context.log->Both(" ===> %d malformed detection records were skipped\n", merged.skippedRecords);
        // Only the first nonzero exit code of the two passes is kept.
        if (outcome.exitCode == 0) outcome.exitCode = merged.exitCode;
        outcome.tracks += merged.tracks;
        outcome.mergedFiles.push_back(path);
        context.archive(merged.archiveList);
    };
    pass(first, first + 7, [&](FTPMeteorRecord& track) {
        if (track.camera >= first && track.camera <= first + 7) return true;
        if (track.camera < first + 8 || track.camera > first + 15) return false;
        // A decimated camera maps back to the full-resolution camera at the same offset: with
        // first 100, camera 111 gives k = 3 and moves to camera 103 using calibrations[3].
        const int k = track.camera - first - 8;
        const CALrecord& cal = context.calibrations.at(static_cast<size_t>(k))->Cal();
        if (!MoveDecimatedTrack(track, first + k, cal, interleave))
            os::FatalExit(common::text::Format("Interleave %d not implemented in decimation adjustment of grab812dec\n", interleave),
                          capture::kExitLibrary, 30.0);
        return true;
    });
    // The second pass keeps the decimated cameras' tracks unmoved and drops every other camera,
    // the full-resolution ones included.
    pass(first + 8, first + 15,
         [&](FTPMeteorRecord& track) { return track.camera >= first + 8 && track.camera <= first + 15; });
    return outcome;
}

}  // namespace grab812
