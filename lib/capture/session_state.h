#pragma once
// The state of one capture session, shared by its run (session.cpp), the start-up, the capture
// loop and the end of the run (session_start.cpp, session_loop.cpp, session_end.cpp). Internal
// to capture/.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "lib/capture/capture_log.h"
#include "lib/capture/detection.h"
#include "lib/capture/ff_list.h"
#include "lib/capture/ff_threads.h"
#include "lib/capture/schedule.h"
#include "lib/capture/session.h"
#include "lib/capture/session_folder.h"
#include "lib/capture/station_links.h"
#include "lib/capture/timing_logs.h"
#include "base/console.h"

namespace capture {

enum class EndCause { Planned, CtrlP, FrameTimeout, DiskFull, ThreadFailed, NoSignal, FrameNumberLimit, StopSignal, TwinFailed };

class Session {
public:
    Session(const SessionSettings& settings, FrameDevice& device);
    SessionResult Run();  // session.cpp
    // Capture threads that did not end in time still use this session's threads, list and log.
    bool ThreadsLeftRunning() const { return threadsLeftRunning_ > 0; }

private:
    // Start-up (session_start.cpp).
    void CheckCameras();
    void CheckStartSettings();
    void MakeFolders();
    void CopySettingsFiles();
    void FindCalFolder();
    void CheckReprocessParameters();
    void OpenCaptureLog();
    void LogFolderChoice();
    void ReadCalibrations();
    void SetUpChannels();
    void MakeDetectionSlots();
    void OpenTimingLogs();
    void StartThreads();
    void SayThreadStart(int channel, ThreadStartStep step);
    void PlanAndMeasureDisk();
    void WaitForStart();
    void SeedPictures();
    void TakeSignalsAfterWarmUp();
    int StaggerGroup() const;
    void SayCaptureStarted();
    [[noreturn]] void Fatal(const std::string& message, int code, bool toLog = true);

    // Capture loop (session_loop.cpp).
    EndCause Capture();
    bool HandleKeys();
    bool StopRequested();
    bool CheckFrameNumber(const CaptureChannel& c) const;
    bool HandOver(CaptureChannel& c, const uint8_t* frame, const os::UtcTime& ut);

    // End of the run (session_end.cpp).
    void WindDownThreads();
    void Report();
    void RemoveHalfWrittenFiles();
    void Merge();
    void ProgramMerge();
    void ArchiveFiles(const std::vector<std::string>& ffNames);
    void CopyLogs();
    void WriteOffsets();
    int ExitCodeFor(EndCause cause) const;

    const SessionSettings& settings_;
    FrameDevice& device_;
    SessionResult result_;

    std::string base_, capturedFolder_, archiveFolder_, programFolder_, calFolder_, siteFile_, detector_;
    SessionFolders folders_;  // the claimed folders; their log tag names this run's logs
    os::UtcTime sessionUT_;
    double sessionJD_ = 0.0;

    CaptureLog log_;
    FFlist ffList_;
    CaptureThreads threads_;
    std::vector<std::unique_ptr<CameraRecords>> cameras_;
    std::vector<ChannelFormat> formats_;
    std::vector<ChannelTiming> timing_;
    TimingLogs timingLogs_;
    std::unique_ptr<DetectorPool> pool_;
    std::unique_ptr<os::ConsoleKeys> keys_;
    int channelsWithSignal_ = 0;
    int mergeFailure_ = 0;  // the merge's exit code, 0 when it succeeded
    int notArchived_ = 0;   // files the archive steps could not copy or move
    int threadsLeftRunning_ = 0;
    int rows_ = 0, cols_ = 0;

    Schedule plan_;
    double plannedSeconds_ = 0.0;
    int64_t diskCapacity_ = 0;
    bool noRoomAtStart_ = false;        // not one FF file fits above the disk reserve
    double shortenedFromSeconds_ = 0.0; // the planned seconds before the disk shortened them
    os::UtcTime nameTime_;        // the time in the merged file's name
    double runStart_ = 0.0;       // os::ClockSeconds() at the capture start
    double captureSeconds_ = 0.0; // run start to capture end
    std::vector<std::string> archiveList_;
};

}  // namespace capture
