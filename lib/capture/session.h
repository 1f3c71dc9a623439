#pragma once
// The capture session frame that every capture program shares.
//
// A program parses its command line, sets up its device, fills SessionSettings and calls
// RunCaptureSession, which then runs the night: session folders under <base>ORVI/, settings
// copies, calibrations and sites, one subset detection file per detection slot, the wait for
// the evening sun crossing (or ENTER), the capture loop that hands frames to the compression
// and writer threads and starts the detector `spotter` on every written FF file, the stop (the
// morning crossing, CTRL-P twice, a frame time-out, a full disk, a thread failure, the frame
// number limit), the remaining detection, the merge of the subset files by time, the archive
// copy or move, CameraTimeOffsets.txt and the capture logs.
//
// It returns the program's exit code (lib/capture/exit_codes.h); failures during the start-up end
// the program through os::FatalExit with the code and the program's pause. A capture that ends
// early is still finished in order before its code is returned.
//
// A program's main, in short:
//   capture::SessionSettings s;            // its own values: see the fields below
//   s.archiveFlag = ...; s.detectionProcesses = ...; s.duration = ...; s.baseFolder = ...;
//   s.cameras = {c1, c2, c3, c4};          // one per device channel
//   s.frameTimeoutMs = 60000; s.expectedNames = 40800; ...
//   MyDevice device(...);                  // a capture::FrameDevice, already set up
//   int code = capture::RunCaptureSession(s, device).exitCode;
//   os::SleepMs(1000);                     // the program's pause before it exits
//   return code;
#include <functional>
#include <string>
#include <vector>

#include "lib/capture/channel_pictures.h"
#include "lib/capture/exit_codes.h"
#include "lib/capture/ff_list.h"
#include "lib/capture/ff_threads.h"
#include "lib/capture/frame_device.h"
#include "lib/capture/night_arguments.h"
#include "lib/capture/session_texts.h"
#include "lib/capture/station_links.h"

namespace capture {

// How the merged file's name is built: "FTPdetectinfo_%06d%06d_%04d_%02d_%02d_%02d_%02d_%02d.txt".
// How the dropped frames of channel i take the stagger S = floor(N / (G + 1)) of the channels'
// first blocks (G the stagger group, i counted within it): FramesHanded counts the frames handed
// over, counter + 1 + i x S; StaggerSteps takes counter + (i + 1) x S, as the Sensoray and USB
// programs count them.
enum class DroppedOffset { FramesHanded, StaggerSteps };

enum class MergedNameTime {
    PlannedStart,  // grab2255: the planned start (duration 0: the moment ENTER was pressed)
    CaptureStart,  // grabusb: the capture start
};

// What a program learns when its session's capture log is open.
struct SessionOpened {
    std::string capturedFolder;  // ends with '/': where the FF files are written
    std::string siteFile;        // the CameraSites.txt the session reads the cameras' sites from
    // Adds text to the capture log only; valid until RunCaptureSession returns.
    std::function<void(const std::string&)> logText;
    // Each channel's newest average plane and current FF name, kept by the session for the
    // program's displays (read-only, thread-safe); valid until RunCaptureSession returns. Empty
    // until the channels are set up; seeded with each channel's first frame when the capture
    // starts; then refreshed at every finished block.
    const ChannelPictures* pictures = nullptr;
    // The names of the FF files written so far, in the order their writes ended (read-only;
    // valid until RunCaptureSession returns).
    const FFlist* names = nullptr;
};

// What a program's own merge gets (SessionSettings::merge): the night's subset files and where
// things are, the calibrations read, the log, and the session's archive step for a list of FF
// names (copy or move by the archive flag; a file already moved counts as done, so the step may
// run once per merged file).
struct MergeContext {
    std::vector<std::string> subsetFiles;
    std::string capturedFolder, archiveFolder, calFolder;
    os::UtcTime nameTime;  // the time in the merged files' names
    std::vector<const CameraRecords*> calibrations;  // one per channel, in channel order
    CaptureLog* log = nullptr;
    std::function<void(const std::vector<std::string>& ffNames)> archive;
};

// What the program's merge reports: 0 or the merge's exit code, tracks written, the files made.
struct MergeOutcome {
    int exitCode = 0;
    int tracks = 0;
    std::vector<std::string> mergedFiles;
};

struct SessionSettings {
    // The command line (its order and prompts are the program's).
    int archiveFlag = 1;        // -1 no detection, 0 captured = archive, 1 copy, 2 (or more) move
    int detectionProcesses = 1; // P; below 1 no detector runs
    double duration = 0.0;      // > 0 hours; 0 ENTER and 24 hours; < 0 sun elevation (degrees)
    std::string baseFolder;     // the folder holding ORVI/ ('/' appended when missing)
    void TakeArguments(const NightArguments& a) {
        archiveFlag = a.archiveFlag;
        detectionProcesses = a.processes;
        duration = a.duration;
        baseFolder = a.baseFolder;
    }

    // The program's settings for the frame.
    ThreadVariant threadVariant = ThreadVariant::Two;
    std::vector<int> cameras;          // one per channel of the device, 0..999999
    int framesPerBlock = 256;          // N of every channel
    int interleave = 2;                // written into the FF headers
    int requiredInterleave = 2;        // what ReprocessParameters.txt must hold (-1: any)
    int referenceChannel = 0;          // site for the twilight, N and rate for the timing logs
    double droppedFrameRate = 30.0;    // frames per second for the dropped-frame count
    bool droppedRateFromCal = false;   // each camera's CAL frame rate instead
    DroppedOffset droppedOffset = DroppedOffset::FramesHanded;
    bool ffFrameRateFromSite = false;  // the FF headers' frame rate: the camera file's, not the CAL file's
    size_t expectedNames = 40800;      // FF list reservation (the list grows past it)
    double frameTimeoutMs = 60000.0;   // no frame of any channel this long ends the capture
    double frameTimeoutPauseMs = 0.0;  // after the time-out's messages, before the capture ends
    double fatalPauseSeconds = 15.0;   // before a fatal exit
    // The sun never reaches the elevation at the site's latitude: the code, and whether the
    // message names the latitude (" ... beyond certain latitudes %lf") or not (" ... above ...").
    int twilightRefusedCode = 45;
    // The second CTRL-P prints "\n CAPTURE HALTED at hh:mm UT\n\n" (grab2255 ends silently).
    bool haltLineOnCtrlP = false;
    bool twilightMessageNamesLatitude = false;
    double threadStartPauseMs = 1000.0;// between starting the writers and the compression threads
    double wrapUpPauseMs = 500.0;      // between the wind-down passes
    double waitForSunPauseMs = 15000.0;// between clock reads while waiting for the start
    int64_t diskReserveBytes = 200000000;
    int64_t bytesPerFFFile = 0;        // 0: rows x cols x 4 + 20
    bool shortenDurationForDisk = true;// grab2255: cut the planned duration to the free space
    MergedNameTime mergedNameTime = MergedNameTime::PlannedStart;
    int slotNumberBase = 800001;       // subset file numbers (812 boards add 100 x board)
    SessionTexts texts;                // the program's own lines
    // The lines that name the device are the program's own words for it (the defaults name none).
    // The second line of the refusal of ReprocessParameters.txt's interleave flag (after
    // " ERROR ==> The interleave flag in ReprocessParameters.txt must be %d\n").
    std::string interleaveModeMessage = "           as this is the mode used by the capture device\n\n";
    // A channel's write or compression event that cannot be made (exit 20); %d: the channel
    // index plus eventChannelBase.
    std::string writeEventMessage = "====> ERROR: Compressed file write event for channel %d not created \n";
    std::string compressionEventMessage = "====> ERROR: Frame compression event for channel %d not created \n";
    int eventChannelBase = 1;
    // A frame dropped because the channel's compression thread is still busy.
    std::string skipMessage = " ====> Compression thread not done channel %d, skipping frame\n";
    // A twin stream's line when its thread is still busy (FrameDevice::TwinStream; the stream index).
    std::string twinSkipMessage = " ====> Twin compression thread not done channel %d, skipping frame\n";
    int skipChannelBase = 0;           // added to the channel (stream) index in the skip lines (1: 1..N)
    int staggerGroup = 0;              // counters start -1 - (i mod G) x floor(N / (G + 1)); 0: G = channels
    bool copySettingsFiles = true;     // LASTSETTINGS.txt and ReprocessParameters.txt into the archive
    bool timingLogs = true;            // CaptureTimesBlock.log and CaptureTimesF2F.log
    bool mergeSubsets = true;          // merge, archive and the log copies at the end
    bool writeTimeOffsets = true;      // CameraTimeOffsets.txt
    int wrapUpPasses = 40;             // at most this many wind-down passes before the threads are stopped
    int mergedNameLow = -1, mergedNameHigh = -1;  // the merged file's two cameras (-1: those with signal)

    // Where things are; empty means the folder of the running program.
    std::string programFolder;         // LASTSETTINGS.txt, ReprocessParameters.txt
    std::string detector;              // empty: programFolder + "spotter"
    double detectorLimitSeconds = 1800.0;  // a detector running this long is ended (after the capture: no
                                           // detector runs this long past the capture end)
    double writerWaitMs = 60000.0;     // a compression thread's wait for its writer
    int keyDescriptor = 0;             // console keys (CTRL-P, ENTER): a terminal or a pipe

    // Called once, right after the capture log is opened and the calibrations are read, before the
    // channels are taken from the device: the program opens and sets up its device here, so that
    // its messages and fatal exits reach the capture log too.
    std::function<void(const SessionOpened&)> onLogOpen;

    // Called once when the capture starts, after "\n Planned duration = %lf hr \n\n" and before
    // " Enter CTRL-P twice anytime to stop capture \n\n": the program shows that it has started.
    std::function<void()> onCaptureStart;
    // Called once after the capture's report (dropped frames, timing summaries): the program's
    // final display. May be empty.
    std::function<void()> onFinalDisplay;
    // Called once per pass of the capture loop after the detector dispatch with the FF name of
    // a detection that just ended successfully (grab2255's latest-detections window).
    std::function<void(const std::string&)> onDetection;
    // Called with every key the capture loop reads, after the session's own use of it (CTRL-P):
    // the program's selection keys. May be empty.
    std::function<void(int key)> onKey;
    // The program's own merge in place of the session's (one file of every track, one archive
    // step); may be empty.
    std::function<MergeOutcome(const MergeContext&)> merge;
    // Called once per pass after the frame of a channel was handed over or dropped (the
    // program's display work); may be empty.
    std::function<void(int channel)> onFrame;
    // Called once at the end, after CameraTimeOffsets.txt and before onRelease: the program's own
    // copies of the night's files (grab817's backup of one FF file per camera). Returns how many
    // could not be made, which ends an otherwise good night with kExitArchiveIncomplete. `say`
    // writes to the console and the capture log. May be empty.
    std::function<int(const std::function<void(const std::string&)>& say)> programArchive;
    // Called once at the end, after CameraTimeOffsets.txt and before "\n Done with Processing \n"
    // closes the capture log: the program releases its windows and memory and closes its device
    // here. `say` writes its messages to the console and the capture log.
    std::function<void(const std::function<void(const std::string&)>& say)> onRelease;
};

// What a run leaves behind, for the program's own messages and for tests.
struct SessionResult {
    int exitCode = kExitNormal;
    std::string capturedFolder;   // ends with '/'
    std::string archiveFolder;
    std::string mergedFile;
    std::vector<std::string> mergedFiles;  // a program's own merge may make several
    int filesWritten = 0;
    int tracksMerged = 0;
    std::vector<long> droppedFrames;  // per channel
    std::vector<int32_t> frameCounters;  // per channel: the number of the last frame handed over
    int filesNotArchived = 0;  // FF files and logs the archive step (or the program's) could not keep
};

SessionResult RunCaptureSession(const SessionSettings& settings, FrameDevice& device);

// The capture ends before frame number 9,999,999 would start a new block (FF names hold seven
// digits of frame number).
bool FrameNumberWouldOverflow(int32_t counter, int framesPerBlock);

// Dropped frames of channel i: frames expected in the capture seconds less those handed over
// (counter + 1 + i x floor(N / (channels + 1)), the stagger included); never negative.
long DroppedFrames(double seconds, double frameRate, int32_t counter, int channel, int channels,
                   int framesPerBlock);
// The same with the offset (channel mod group + 1) x floor(N / (group + 1)) (DroppedOffset::StaggerSteps).
long DroppedFramesPastStagger(double seconds, double frameRate, int32_t counter, int channel, int group,
                              int framesPerBlock);

}  // namespace capture
