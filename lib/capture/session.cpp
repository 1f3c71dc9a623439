// The run of a capture session in order: the start-up (session_start.cpp), the capture loop
// (session_loop.cpp) and the end of the night (session_end.cpp), and the exit code it leaves.
#include <memory>

#include "lib/capture/session_state.h"
#include "base/fatal.h"
#include "base/stop_signals.h"

namespace capture {

SessionResult Session::Run() {
    // A stop request (SIGTERM, SIGINT, SIGHUP) ends the night in order, as CTRL-P twice does.
    os::CatchStopSignals();
    CheckCameras();
    CheckStartSettings();
    MakeFolders();
    CopySettingsFiles();
    FindCalFolder();
    CheckReprocessParameters();
    OpenCaptureLog();
    LogFolderChoice();
    ReadCalibrations();
    if (settings_.onLogOpen)
        settings_.onLogOpen({capturedFolder_, siteFile_, [this](const std::string& text) { log_.Log("%s", text.c_str()); },
                             &threads_.pictures, &ffList_});
    MakeDetectionSlots();
    SetUpChannels();
    OpenTimingLogs();
    StartThreads();
    PlanAndMeasureDisk();
    keys_ = std::make_unique<os::ConsoleKeys>(settings_.keyDescriptor);
    device_.Start();
    WaitForStart();
    SeedPictures();

    SayCaptureStarted();
    log_.Both("\n Planned duration = %lf hr \n\n", plannedSeconds_ / 3600.0);
    if (settings_.onCaptureStart) settings_.onCaptureStart();
    log_.Console(" Enter CTRL-P twice anytime to stop capture \n\n");
    device_.WarmUp();
    TakeSignalsAfterWarmUp();
    runStart_ = os::ClockSeconds();
    nameTime_ = settings_.mergedNameTime == MergedNameTime::PlannedStart ? CalendarDate(plan_.start)
                                                                         : os::SystemTimeUTC();
    Say(log_, settings_.texts.captureLoop);
    EndCause cause = Capture();
    captureSeconds_ = os::ClockSeconds() - runStart_;
    Say(log_, settings_.texts.exitedLoop);

    if (settings_.texts.reportBeforeWrapUp) {
        Report();
        device_.Stop();
        WindDownThreads();
    } else {
        WindDownThreads();
        device_.Stop();
        Report();
    }
    if (settings_.archiveFlag >= 0) {
        Say(log_, settings_.texts.remainingDetection);
        pool_->Finish(ffList_, settings_.detectorLimitSeconds);
    }
    RemoveHalfWrittenFiles();
    if (settings_.merge) {
        ProgramMerge();
        CopyLogs();
    } else if (settings_.mergeSubsets) {
        Merge();
        ArchiveFiles(archiveList_);
        CopyLogs();
    }
    if (settings_.writeTimeOffsets) {
        Say(log_, settings_.texts.writingOffsets);
        WriteOffsets();
    }
    const auto say = [this](const std::string& text) { log_.Both("%s", text.c_str()); };
    if (settings_.programArchive) notArchived_ += settings_.programArchive(say);
    if (settings_.onRelease) settings_.onRelease(say);

    result_.filesWritten = threads_.writtenCount.load();
    result_.filesNotArchived = notArchived_;
    result_.exitCode = ExitCodeFor(cause);
    // An early end is the first failure of the night and keeps its code; a stop request after the
    // capture cut the night's end short, and a failed merge or an incomplete archive of an
    // otherwise good night must not pass for a good night either.
    if (result_.exitCode == kExitNormal && pool_->StoppedBy() != 0) result_.exitCode = kExitStopSignal;
    if (result_.exitCode == kExitNormal) result_.exitCode = mergeFailure_;
    if (notArchived_ > 0) {
        log_.Both("\n ===> %d files were not archived\n", notArchived_);
        if (result_.exitCode == kExitNormal) result_.exitCode = kExitArchiveIncomplete;
    }
    if (shortenedFromSeconds_ > 0.0 && !noRoomAtStart_)
        log_.Both("\n ===> The capture was shortened for disk space: %lf of the %lf hours planned\n",
                  plannedSeconds_ / 3600.0, shortenedFromSeconds_ / 3600.0);
    if (result_.exitCode != kExitNormal)
        log_.Both("\n ===> %s (exit code %d)\n", ExitCodeText(result_.exitCode), result_.exitCode);
    log_.Both("\n Done with Processing \n");
    os::SetFatalMessageHook(nullptr);
    log_.Close();
    return result_;
}

SessionResult RunCaptureSession(const SessionSettings& settings, FrameDevice& device) {
    auto session = std::make_unique<Session>(settings, device);
    SessionResult result = session->Run();
    // A thread left running after its join timed out still works on the session's state: the
    // state is kept for the rest of the program rather than freed under it.
    if (session->ThreadsLeftRunning()) static_cast<void>(session.release());
    return result;
}

}  // namespace capture
