// The end of a capture session: threads wound down (the last complete blocks written), dropped
// frames, timing summaries, the remaining detection, the merge, the archive and
// CameraTimeOffsets.txt.
#include <algorithm>
#include <set>

#include "common/detections/subset_merge.h"
#include "lib/capture/session_state.h"
#include "common/ff/ff_file.h"
#include "base/files.h"

namespace capture {

using common::ff::ParseFFName;

long DroppedFramesPastStagger(double seconds, double frameRate, int32_t counter, int channel, int group,
                              int framesPerBlock) {
    // Only an exact 30.0 is taken as the 29.97 NTSC rate; any other rate is used unchanged.
    if (frameRate == 30.0) frameRate = 29.97;
    // The stagger is (channel % group + 1) integer steps of framesPerBlock/(group+1). Example: 60
    // s at 30 gives 1798 expected frames; channel 1, group 2, 256 frames per block gives an offset
    // of 2*85=170, so a counter of 1500 yields 1798-1500-170=128 dropped.
    long offset = static_cast<long>(channel % group + 1) * (framesPerBlock / (group + 1));
    long dropped = static_cast<long>(seconds * frameRate) - counter - offset;
    // A negative result (more frames counted than the clock allows) is clamped to zero.
    return dropped < 0 ? 0 : dropped;
}

long DroppedFrames(double seconds, double frameRate, int32_t counter, int channel, int channels,
                   int framesPerBlock) {
    if (frameRate == 30.0) frameRate = 29.97;
    // Channel c starts c steps of framesPerBlock/(channels+1) late, so those frames are counted as
    // handed rather than dropped; channel 0 has no stagger.
    long stagger = static_cast<long>(channel) * (framesPerBlock / (channels + 1));
    // The counter is zero-based, hence the +1. Example: 60 s at 29.97 expects 1798; counter 1797
    // on channel 0 gives 1798 handed and 0 dropped.
    long handed = static_cast<long>(counter) + 1 + stagger;
    long dropped = static_cast<long>(seconds * frameRate) - handed;
    return dropped < 0 ? 0 : dropped;
}

// Polls up to wrapUpPasses times, sleeping wrapUpPauseMs before each, and stops early once no
// channel has a set compression or write event while the run still runs.
void Session::WindDownThreads() {
    log_.Both("\n Wrapping up compression/writing thread processing\n");
    for (int pass = 0; pass < settings_.wrapUpPasses; ++pass) {
        os::SleepMs(settings_.wrapUpPauseMs);
        bool busy = false;
        for (auto& c : threads_.channels) {
            if (c->compressionEvent.IsSet() && threads_.run.Running()) {
                log_.Console("Compression thread channel %d held up \n", c->index);
                busy = true;
            }
        }
        for (auto& c : threads_.channels) {
            if (c->writeEvent.IsSet() && threads_.run.Running()) {
                log_.Console("Compressed file write thread channel %d held up \n", c->index);
                busy = true;
            }
        }
        if (!busy) break;
    }
    // A block completed by the last frames has its products but no launched write yet.
    WriteLastBlocks(threads_, settings_.writerWaitMs);
    log_.Both("\n Killing the compression/writing threads\n\n");
    // The count of threads that did not stop is kept; RemoveHalfWrittenFiles relies on it.
    threadsLeftRunning_ = StopCaptureThreads(threads_, settings_.writerWaitMs + 10000.0);
    Say(log_, settings_.texts.threadsKilled);
    if (threadsLeftRunning_ > 0)
        log_.Both(" ===> %d capture threads did not end in time\n", threadsLeftRunning_);
}

// Capture duration, dropped frames, FF files written, the timing summaries and the final display.
void Session::Report() {
    const SessionTexts& t = settings_.texts;
    Say(log_, t.captureDuration, captureSeconds_ / 3600.0);
    const int channels = static_cast<int>(threads_.channels.size());
    for (int i = 0; i < channels; ++i) {
        const CaptureChannel& c = *threads_.channels[static_cast<size_t>(i)];
        // The rate comes from the camera's calibration or from one fixed setting, chosen once for
        // all channels.
        const double rate = settings_.droppedRateFromCal ? cameras_[static_cast<size_t>(i)]->CalFrameRate()
                                                         : settings_.droppedFrameRate;
        long dropped = settings_.droppedOffset == DroppedOffset::StaggerSteps
                           ? DroppedFramesPastStagger(captureSeconds_, rate, c.counter, i, StaggerGroup(),
                                                      settings_.framesPerBlock)
                           : DroppedFrames(captureSeconds_, rate, c.counter, i, channels, settings_.framesPerBlock);
        // Both vectors are indexed by channel, in channel order; Merge reads droppedFrames by
        // channel index, so Report must run before Merge.
        result_.droppedFrames.push_back(dropped);
        result_.frameCounters.push_back(c.counter);
    }
    // reportColumns maps display positions to channel indices; an empty list means every channel
    // in order.
    std::vector<int> columns = t.reportColumns;
    if (columns.empty())
        for (int i = 0; i < channels; ++i) columns.push_back(i);
    for (size_t column = 0; column < columns.size(); ++column) {
        const int i = columns[column];
        // Indices outside the channel range are skipped, as are channels without signal when
        // droppedSignalOnly is set.
        if (i < 0 || i >= channels || (t.droppedSignalOnly && !threads_.channels[static_cast<size_t>(i)]->signal))
            continue;
        const long dropped = result_.droppedFrames[static_cast<size_t>(i)];
        // Example: 120 dropped over 600 s gives 12 per minute; a zero duration reports 0 rather
        // than dividing by zero.
        const double perMinute = captureSeconds_ > 0.0 ? dropped * 60.0 / captureSeconds_ : 0.0;
        // The printed number is the display position plus droppedNumberBase, not the channel
        // index.
        const int number = static_cast<int>(column) + t.droppedNumberBase;
        Say(log_, t.droppedFrames, number, dropped, perMinute);
        Say(log_, t.droppedFramesLog, number, dropped, perMinute);
    }
    Say(log_, t.filesGenerated, static_cast<int>(threads_.writtenCount.load()));
    // The unexpanded reportColumns is passed on, so it may be empty here.
    timingLogs_.Summaries(timing_, t.reportColumns);
    Say(log_, t.finalDisplay);
    if (settings_.onFinalDisplay) settings_.onFinalDisplay();
}

// A writer stopped in the middle of a file (the program killed then, or a write that failed)
// leaves it under its temporary name; with every writer ended, none of ours is still written.
void Session::RemoveHalfWrittenFiles() {
    // A thread still running may still be writing one of its temporaries, so nothing is removed
    // then.
    if (threadsLeftRunning_ > 0) return;
    for (const std::string& name : RemoveFFTemporaries(capturedFolder_, settings_.cameras))
        log_.Both(" Removed %s, an FF file that was never completed\n", name.c_str());
}

void Session::Merge() {
    // 999999 and 0 are sentinels: if no channel has a signal, low stays above high.
    int low = 999999, high = 0;
    for (const auto& c : threads_.channels) {
        if (!c->signal) continue;
        low = std::min(low, c->camera);
        high = std::max(high, c->camera);
    }
    // With no signal anywhere, both ends fall back to the first configured camera, or 0 when none
    // is configured.
    if (low > high) low = high = settings_.cameras.empty() ? 0 : settings_.cameras.front();
    // Negative settings mean no override.
    if (settings_.mergedNameLow >= 0) low = settings_.mergedNameLow;
    if (settings_.mergedNameHigh >= 0) high = settings_.mergedNameHigh;
    const os::UtcTime& t = nameTime_;
    // Example: cameras 9 to 14 give FTPdetectinfo_000009000014_ followed by the session time
    // fields.
    std::string name = Format("FTPdetectinfo_%06d%06d_%04d_%02d_%02d_%02d_%02d_%02d.txt", low, high, t.year, t.month,
                              t.day, t.hour, t.minute, t.second);
    log_.Both("\n Combining %d Detectinfo files into %s\n", static_cast<int>(pool_->Slots()), name.c_str());
    std::vector<std::string> subsets;
    // One subset detection file per pool slot, taken in slot order.
    for (size_t s = 0; s < pool_->Slots(); ++s) subsets.push_back(pool_->Slot(s).subsetFile);
    result_.mergedFile = archiveFolder_ + name;
    common::detections::MergeResult merged =
        common::detections::MergeSubsetFiles(subsets, result_.mergedFile, archiveFolder_, calFolder_, log_);
    // The merge's exit code and its list of FF files to archive are kept for the later steps.
    mergeFailure_ = merged.exitCode;
    if (merged.skippedRecords > 0)
        log_.Both(" ===> %d malformed detection records were skipped\n", merged.skippedRecords);
    result_.tracksMerged = merged.tracks;
    archiveList_ = merged.archiveList;
    // Needs droppedFrames already filled by Report; cameras are numbered by channel index plus one
    // here.
    for (size_t i = 0; i < threads_.channels.size() && settings_.texts.mergeDroppedLines; ++i) {
        long dropped = result_.droppedFrames[i];
        if (threads_.channels[i]->signal)
            log_.Log("\n Camera %li Number of dropped frames = %li   equivalent to %9.2lf drop/minute\n\n",
                     static_cast<long>(i + 1), dropped, captureSeconds_ > 0.0 ? dropped * 60.0 / captureSeconds_ : 0.0);
        else
            log_.Log("\n Camera %li had no video signal \n\n", static_cast<long>(i + 1));
    }
}

// The merge is delegated to the settings_.merge callback; calibrations are borrowed pointers into
// cameras_, valid only while the session holds them.
void Session::ProgramMerge() {
    MergeContext context;
    for (size_t s = 0; s < pool_->Slots(); ++s) context.subsetFiles.push_back(pool_->Slot(s).subsetFile);
    context.capturedFolder = capturedFolder_;
    context.archiveFolder = archiveFolder_;
    context.calFolder = calFolder_;
    context.nameTime = nameTime_;
    for (const auto& r : cameras_) context.calibrations.push_back(r.get());
    context.log = &log_;
    // The callback may archive once per merged file, which is why ArchiveFiles skips files already
    // moved.
    context.archive = [this](const std::vector<std::string>& names) { ArchiveFiles(names); };
    MergeOutcome outcome = settings_.merge(context);
    mergeFailure_ = outcome.exitCode;
    result_.tracksMerged = outcome.tracks;
    result_.mergedFiles = outcome.mergedFiles;
    // The first merged file stands as the single mergedFile result.
    if (!outcome.mergedFiles.empty()) result_.mergedFile = outcome.mergedFiles.front();
}

void Session::ArchiveFiles(const std::vector<std::string>& archiveList) {
    // Flag below 1 archives nothing, 1 copies, and 2 or more moves.
    int flag = settings_.archiveFlag;
    int64_t written = threads_.writtenCount.load();
    bool room = true;
    // Only copying checks space: example, 900 files written plus 150 to copy exceeds a capacity of
    // 1000, so none are copied and all 150 count as not archived.
    if (flag == 1 && written + static_cast<int64_t>(archiveList.size()) > diskCapacity_) {
        log_.Both(" Insufficient disk space to copy %d FF files to ArchivedFiles\n", static_cast<int>(archiveList.size()));
        room = false;
        notArchived_ += static_cast<int>(archiveList.size());
    }
    // The logged count is 0 when archiving is off or there was no room.
    int count = (flag >= 1 && room) ? static_cast<int>(archiveList.size()) : 0;
    log_.Both("\n Populating the ArchivedFiles folder with %d FF files\n\n", count);
    if (flag < 1) return;
    if (room) {
        std::set<std::string> done;
        for (const std::string& name : archiveList) {
            // Only names of the written form, taken below the session folders; each once.
            if (!ParseFFName(name) || !done.insert(name).second) continue;
            std::string from = capturedFolder_ + name, to = archiveFolder_ + name;
            // The step may run once per merged file: a file already moved is done.
            if (flag >= 2 && !os::FileExists(from) && os::FileExists(to)) continue;
            std::string error;
            bool ok;
            if (flag == 1) {
                log_.Both(" Copying %s file to archive\n", name.c_str());
                ok = os::CopyFile(from, to, &error);
            } else {
                log_.Both(" Moving %s file to archive\n", name.c_str());
                ok = os::MoveFile(from, to, &error);
            }
            // Each failed copy or move adds one to notArchived_ and the loop goes on.
            if (!ok) {
                log_.Both(" ===> %s not archived: %s\n", name.c_str(), error.c_str());
                ++notArchived_;
            }
        }
    }
}

void Session::CopyLogs() {
    // Logs are copied, never moved, for any archive flag of 1 or more, and skip the space check.
    if (settings_.archiveFlag < 1) return;
    for (const char* stem : {"CaptureStats", "CaptureTimesBlock", "CaptureTimesF2F"}) {
        // The log names carry the folder's logTag, matching the names claimed when the folder was
        // taken.
        const std::string logName = RunFileName(stem, folders_.logTag, ".log");
        log_.Both(" Copying %s file to archive\n", logName.c_str());
        std::string error;
        if (!os::CopyFile(capturedFolder_ + logName, archiveFolder_ + logName, &error)) {
            log_.Both(" ===> %s not archived: %s\n", logName.c_str(), error.c_str());
            ++notArchived_;
        }
    }
}

void Session::WriteOffsets() {
    std::vector<const CameraRecords*> records;
    for (const auto& r : cameras_) records.push_back(r.get());
    // Each camera's records are passed as borrowed pointers.
    WriteTimeOffsets(base_, capturedFolder_ + "CameraTimeOffsets.txt", settings_.cameras, records, log_);
    // When no separate archive folder exists the two paths match, so the file is written once.
    if (archiveFolder_ != capturedFolder_)
        WriteTimeOffsets(base_, archiveFolder_ + "CameraTimeOffsets.txt", settings_.cameras, records, log_);
}

int Session::ExitCodeFor(EndCause cause) const {
    switch (cause) {
        case EndCause::Planned:
        // A planned end and a Ctrl-P end both count as normal.
        case EndCause::CtrlP: return kExitNormal;
        case EndCause::FrameTimeout: return kExitFrameTimeout;
        case EndCause::DiskFull: return kExitDiskFull;
        case EndCause::NoSignal: return kExitNoSignal;
        case EndCause::FrameNumberLimit: return kExitFrameNumberLimit;
        case EndCause::StopSignal: return kExitStopSignal;
        case EndCause::TwinFailed: return kExitMemory;
        case EndCause::ThreadFailed:
            // A thread failure is a library error when a write failed, otherwise a writer timeout.
            return threads_.failure.load() == kWriteFailed ? kExitLibrary : kExitWriterTimeout;
    }
    // Reached only for a value outside the listed causes.
    return kExitNormal;
}

}  // namespace capture
