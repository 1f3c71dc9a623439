// The start-up of a capture session: folders, settings copies, calibrations, detection slots,
// channels, threads, the schedule and the wait for the start.
#include <cstdlib>

#include "lib/capture/argument_values.h"
#include "lib/capture/session_state.h"
#include "common/console/dialogs.h"
#include "common/detections/ftp_detectinfo.h"
#include "common/text/path_utils.h"
#include "base/disk.h"
#include "base/fatal.h"
#include "base/files.h"
#include "base/stop_signals.h"

using common::detections::CloseFTPMeteorFile;
using common::detections::CreateFTPMeteorFile;
using common::text::AppendBackslash;

namespace capture {
namespace {

// Turns every backslash into '/' and ends the folder through AppendBackslash; base, program and
// CAL folders all go through it before file names are joined to them.
std::string WithSlash(std::string folder) {
    for (char& c : folder)
        if (c == '\\') c = '/';
    AppendBackslash(folder);
    return folder;
}

}  // namespace

Session::Session(const SessionSettings& settings, FrameDevice& device)
    : settings_(settings),
      device_(device),
      ffList_(settings.expectedNames),
      threads_(settings.threadVariant, ffList_, log_) {
    threads_.writerWaitMs = settings.writerWaitMs;
    // The test delay comes from the environment through atof, so a value that is not a number
    // gives 0.
    if (const char* delay = std::getenv("ORVI_CAPTURE_TEST_DELAY_MS")) threads_.testDelayMs = std::atof(delay);
}

// The message reaches the capture log only when toLog is set and the log is open. The log is
// closed before FatalExit, which is given the configured pause.
void Session::Fatal(const std::string& message, int code, bool toLog) {
    if (toLog && log_.IsOpen()) log_.Log("%s", message.c_str());
    log_.Close();
    os::FatalExit(message, code, settings_.fatalPauseSeconds);
}

// Camera 1000000 would need seven digits, so it is refused here. The count must also equal the
// device's channels, because SetUpChannels takes camera i for channel i.
void Session::CheckCameras() {
    // FF names hold six digits of camera number; a longer one would end the night at the
    // first write.
    for (int camera : settings_.cameras)
        if (camera < 0 || camera > 999999)
            Fatal(Format(" ERROR ===> Camera number %d is outside 0..999999 and cannot name FF files\n", camera),
                  kExitCameraNumber, false);
    if (static_cast<int>(settings_.cameras.size()) != device_.Channels())
        Fatal(Format(" ERROR ===> %zu camera numbers given for %d channels\n", settings_.cameras.size(),
                     device_.Channels()),
              kExitLibrary, false);
}

void Session::CheckStartSettings() {
    // Checked before any folder is made, so that a night that cannot start leaves nothing behind.
    // The programs' argument readers refuse these already (lib/capture/argument_values.h).
    double duration = 0.0;
    std::string refusal;
    // The duration is printed with 17 significant digits so the argument reader sees exactly the
    // stored value, and its refusal text becomes the fatal message.
    if (!TakeDuration(Format("%.17g", settings_.duration), &duration, &refusal)) Fatal(refusal, kExitLibrary, false);
    std::string base = WithSlash(settings_.baseFolder);
    if (!os::FolderExists(base))
        Fatal(Format(" ERROR ===> The base folder %s does not exist: no ORVI folder to capture into\n",
                     settings_.baseFolder.c_str()),
              kExitLibrary, false);
}

// The subset names are built exactly as MakeDetectionSlots builds them, so the claim can pass over
// seconds whose folders already hold them. With slotNumberBase 309 and two processes they are
// FTPdetectinfo_000309_Subset.txt and FTPdetectinfo_000310_Subset.txt.
void Session::MakeFolders() {
    base_ = WithSlash(settings_.baseFolder);
    RunIdentity run;
    run.cameras = settings_.cameras;
    for (int s = 0; s < settings_.detectionProcesses; ++s)
        run.subsetNames.push_back(Format("FTPdetectinfo_%06d_Subset.txt", settings_.slotNumberBase + s));
    run.archiveFolder = settings_.archiveFlag >= 1;
    std::string error;
    FolderFailure failure = ClaimSessionFolders(base_, run, &folders_, &error);
    // A failed archive folder exits with the subset-missing code; every other failure, the lock
    // included, exits with the log-file code.
    if (failure != FolderFailure::None)
        // Without its archive folder no subset file can be made; without the captured one, no log.
        Fatal(Format(" ERROR ===> No session folder: %s\n", error.c_str()),
              failure == FolderFailure::Archive ? kExitSubsetMissing : kExitLogFile, false);
    // The session time is the clock read when the folder was claimed, under the lock. Its Julian
    // date drives the calibration lookup and the capture plan.
    sessionUT_ = folders_.time;
    sessionJD_ = JulianDate(sessionUT_);
    capturedFolder_ = folders_.captured;
    archiveFolder_ = folders_.archive;
    result_.capturedFolder = capturedFolder_;
    result_.archiveFolder = archiveFolder_;
}

void Session::CopySettingsFiles() {
    // An empty program folder setting falls back to the running program's own folder.
    programFolder_ = settings_.programFolder.empty() ? os::ProgramFolder() : WithSlash(settings_.programFolder);
    if (settings_.archiveFlag >= 0 && settings_.copySettingsFiles) {
        for (const char* name : {"LASTSETTINGS.txt", "ReprocessParameters.txt"}) {
            log_.Console(" Copying %s file\n", name);
            // A settings file the station does not have is no failure; a copy that fails is said.
            std::string error;
            if (os::FileExists(programFolder_ + name) &&
                !os::CopyFile(programFolder_ + name, archiveFolder_ + name, &error))
                log_.Console(" ===> %s not copied: %s\n", name, error.c_str());
        }
    }
    // With no detector given, "spotter" in the program folder is used.
    detector_ = settings_.detector.empty() ? programFolder_ + "spotter" : settings_.detector;
}

void Session::FindCalFolder() {
    calFolder_ = base_ + "ORVI/Cal/";
    siteFile_ = base_ + "ORVI/Cal/CameraSites.txt";
    if (!os::FolderExists(calFolder_)) {
        log_.Console(" ERROR ==> The CAL folder %s does not exist\n\n", calFolder_.c_str());
        log_.Console("           Navigate to the Calibration folder\n\n");
        // The browse dialog starts from the default CAL path, and whatever it returns is
        // normalised and checked again.
        std::string picked = calFolder_;
        common::console::BrowseForCALfolder(picked);
        calFolder_ = WithSlash(picked);
        // Nobody answered (an unattended station): the calibrations cannot be found.
        if (!os::FolderExists(calFolder_))
            Fatal(Format(" ERROR ==> No CAL folder: %s does not exist\n", calFolder_.c_str()), kExitLibrary, false);
    }
}

// A negative required interleave turns the check off. Otherwise any other flag read from the file
// ends the run, with the program's own explanation appended.
void Session::CheckReprocessParameters() {
    int flag = ReprocessInterleaveFlag(programFolder_ + "ReprocessParameters.txt");
    if (settings_.requiredInterleave >= 0 && flag != settings_.requiredInterleave)
        Fatal(Format(" ERROR ==> The interleave flag in ReprocessParameters.txt must be %d\n",
                     settings_.requiredInterleave) +
                  settings_.interleaveModeMessage,
              kExitLibrary, false);
}

void Session::OpenCaptureLog() {
    // An empty logTag gives CaptureStats.log; a joining run with tag "_000309" gives
    // CaptureStats_000309.log.
    std::string path = capturedFolder_ + RunFileName("CaptureStats", folders_.logTag, ".log");
    if (!log_.Open(path)) {
        std::string message = Format(" Cannot open log file %s for writing \n", path.c_str());
        // The log is not open yet, so FatalExit is called directly, with no pause.
        os::FatalExit(message, kExitLogFile, 0.0);
    }
    // A fatal failure anywhere from now on is also recorded in the capture log.
    os::SetFatalMessageHook([this](const std::string& message) {
        // From here on every fatal message is also written to the capture log, with a newline
        // added when the message lacks one.
        log_.Log("%s%s", message.c_str(), !message.empty() && message.back() == '\n' ? "" : "\n");
    });
}

void Session::LogFolderChoice() {
    if (folders_.secondsSkipped > 0)
        log_.Both(" ===> The session folders %s hold a capture of these cameras already: this session is %s\n",
                  folders_.firstName.c_str(), folders_.name.c_str());
    if (!folders_.logTag.empty())
        log_.Both(" Session folder %s is shared with another capture: this capture's logs are named with %s\n",
                  folders_.name.c_str(), folders_.logTag.c_str() + 1);
    for (const std::string& name : folders_.removedTemporaries)
        log_.Both(" Removed %s, left half-written by a capture that was stopped\n", name.c_str());
    for (const std::string& name : folders_.removedArchiveCopies)
        log_.Both(" Removed %s, an archive copy left unfinished by a capture that was stopped\n",
                  name.c_str());
}

// The file for each camera is looked up first as CAL_%06d, then as CAL%03d. Three cases fall back
// to site data with the camera marked uncalibrated: no file, a file under 2448 bytes, or a file
// that fails to read. The records are pushed in camera order, so cameras_[i] belongs to channel i.
void Session::ReadCalibrations() {
    for (int camera : settings_.cameras) {
        auto records = std::make_unique<CameraRecords>();
        std::string name = LatestCalFile(calFolder_, sessionJD_, Format("CAL_%06d", camera));
        if (name.empty()) name = LatestCalFile(calFolder_, sessionJD_, Format("CAL%03d", camera));
        if (name.empty()) {
            log_.Console(" =========> MISSING Cal file for camera %d\n\n", camera);
            log_.Log(" =========> MISSING Cal file for camera %d\n", camera);
            records->ReadSite(siteFile_, camera);
            records->Uncalibrated(sessionUT_);
        } else if (os::FileSize(calFolder_ + name) < 2448) {
            // A file whose size cannot be read counts as too short.
            log_.Console(" =========> CORRUPT Cal file size for camera %d\n\n", camera);
            if (settings_.texts.corruptCalLogged) log_.Log(" =========> CORRUPT Cal file size for camera %d\n", camera);
            records->ReadSite(siteFile_, camera);
            records->Uncalibrated(sessionUT_);
        } else {
            std::string error;
            if (!records->ReadCal(calFolder_ + name, &error)) {
                // A damaged calibration must not end the night: the camera runs uncalibrated.
                log_.Console(" =========> DAMAGED Cal file for camera %d: %s\n\n", camera, error.c_str());
                log_.Log(" =========> DAMAGED Cal file for camera %d: %s\n", camera, error.c_str());
                records->ReadSite(siteFile_, camera);
                records->Uncalibrated(sessionUT_);
            } else {
                records->ReadSite(siteFile_, camera);
            }
        }
        cameras_.push_back(std::move(records));
    }
}

void Session::MakeDetectionSlots() {
    int p = settings_.detectionProcesses;
    // The pool is made even with no detection processes, because Capture dispatches to it whenever
    // the archive flag is 0 or more.
    pool_ = std::make_unique<DetectorPool>(detector_, capturedFolder_, log_);
    pool_->SetRunLimit(settings_.detectorLimitSeconds);
    pool_->SetTexts(settings_.texts.dispatch, settings_.texts.finish);
    if (p < 1) return;
    log_.Both(" Memory allocated for child processing in Main \n");
    for (int s = 0; s < p; ++s) {
        std::string subset = archiveFolder_ + Format("FTPdetectinfo_%06d_Subset.txt", settings_.slotNumberBase + s);
        // A file that cannot be made is reported by the existence test below.
        if (CreateFTPMeteorFile(0, subset, archiveFolder_, calFolder_)) CloseFTPMeteorFile(0, 0);
        pool_->AddSlot(subset);
    }
    // The existence test covers every slot, so a subset that could not be made ends the run before
    // any thread starts.
    for (size_t s = 0; s < pool_->Slots(); ++s) {
        const std::string& subset = pool_->Slot(s).subsetFile;
        if (os::FileExists(subset)) {
            log_.Both(" File %s Exists - Continuing Process \n", subset.c_str());
        } else {
            Fatal(Format(" ERROR===> File %s does not exist - Exiting Process \n", subset.c_str()), kExitSubsetMissing);
        }
    }
}

// The first pass counts the channels with signal and takes rows_/cols_ from the last of them. The
// second pass sizes each channel from its own format, falls back to those values, and uses 8×8
// when neither is known.
void Session::SetUpChannels() {
    const int channels = device_.Channels();
    const int n = settings_.framesPerBlock;
    threads_.pictures.Setup(channels);
    for (int i = 0; i < channels; ++i) {
        ChannelFormat format = device_.Format(i);
        formats_.push_back(format);
        if (format.signal) {
            ++channelsWithSignal_;
            rows_ = format.rows;
            cols_ = format.cols;
        }
    }
    for (int i = 0; i < channels; ++i) {
        auto c = std::make_unique<CaptureChannel>();
        c->index = i;
        c->camera = settings_.cameras[static_cast<size_t>(i)];
        c->signal = formats_[static_cast<size_t>(i)].signal;
        int rows = formats_[static_cast<size_t>(i)].rows > 0 ? formats_[static_cast<size_t>(i)].rows : rows_;
        int cols = formats_[static_cast<size_t>(i)].cols > 0 ? formats_[static_cast<size_t>(i)].cols : cols_;
        if (rows <= 0 || cols <= 0) rows = cols = 8;  // a channel that never delivers
        const CameraRecords& records = *cameras_[static_cast<size_t>(i)];
        double rate = records.CalFrameRate();
        // The FF frame rate comes from the site file when that setting is on; otherwise it is the
        // calibration's rate, which the timing entry always uses.
        c->block.Setup(rows, cols, n, c->camera, settings_.interleave, capturedFolder_,
                       settings_.ffFrameRateFromSite ? records.SiteFrameRate() : rate,
                       formats_[static_cast<size_t>(i)].decimation);
        // Channels within a stagger group start their counters at different offsets, so their
        // blocks end on different frames. With 256 frames and a group of 4, channels 0–3 start at
        // -1, -52, -103 and -154, and channel 4 starts at -1 again.
        c->counter = -1 - (i % StaggerGroup()) * (n / (StaggerGroup() + 1));
        // The channel's data buffer holds one byte per pixel, and every byte starts at 64.
        c->FFdata_ptr.assign(static_cast<size_t>(rows) * static_cast<size_t>(cols), 64);
        if (c->signal || !settings_.texts.channelMemorySignalOnly)
            Say(log_, settings_.texts.channelMemory, i, rows, cols, rows_, cols_);
        ChannelTiming t;
        t.camera = c->camera;
        t.signal = c->signal;
        t.framesPerBlock = n;
        t.frameRate = rate;
        timing_.push_back(t);
        threads_.channels.push_back(std::move(c));
    }
}

// Channels whose device decides their signal only when it warms up take it now.
void Session::TakeSignalsAfterWarmUp() {
    // The count is rebuilt from scratch, because a signal may have been gained or lost since
    // SetUpChannels.
    channelsWithSignal_ = 0;
    for (auto& c : threads_.channels) {
        const size_t i = static_cast<size_t>(c->index);
        formats_[i].signal = device_.Format(c->index).signal;
        c->signal = formats_[i].signal;
        timing_[i].signal = c->signal;
        if (c->signal) ++channelsWithSignal_;
    }
}

int Session::StaggerGroup() const {
    // With no stagger group set, all cameras form one group.
    return settings_.staggerGroup > 0 ? settings_.staggerGroup : static_cast<int>(settings_.cameras.size());
}

void Session::OpenTimingLogs() {
    // The layout is set even when timing logs are off, because Capture records every frame through
    // it. A joining run's timing logs carry its log tag.
    timingLogs_.SetLayout(settings_.texts.timing);
    if (!settings_.timingLogs) return;
    std::string failed;
    const auto& ref = timing_[static_cast<size_t>(settings_.referenceChannel)];
    if (!timingLogs_.Open(capturedFolder_, settings_.framesPerBlock, ref.frameRate, &failed, folders_.logTag))
        Fatal(Format(" Cannot open log file %s for writing \n", failed.c_str()), kExitLogFile);
}

void Session::StartThreads() {
    // The written count and the run state are reset before any thread starts; state 1 is what
    // HandleKeys treats as capturing.
    threads_.writtenCount = 0;
    threads_.run.Set(1);
    int channel = 0;
    bool writer = true;
    auto say = [this](int i, ThreadStartStep step) { SayThreadStart(i, step); };
    // On failure, channel and writer say which event could not be made, and the message chooses
    // its text from writer.
    if (!StartCaptureThreads(threads_, settings_.threadStartPauseMs, &channel, &writer, say))
        Fatal(Format((writer ? settings_.writeEventMessage : settings_.compressionEventMessage).c_str(),
                     channel + settings_.eventChannelBase),
              kExitEvent);
}

// The program's lines at each step of the threads' start (for channels with signal).
void Session::SayThreadStart(int i, ThreadStartStep step) {
    using Step = ThreadStartStep;
    const SessionTexts& t = settings_.texts;
    // The four pause and resume steps are said for the whole start. The others are said per
    // channel, and only for channels with signal: the creating and created lines before a thread,
    // the started and posted lines after it.
    switch (step) {
        case Step::WritersPause: Say(log_, t.writersPausing); return;
        case Step::WritersResumed: Say(log_, t.writersResumed); return;
        case Step::CompressionPause: Say(log_, t.compressionPausing); return;
        case Step::CompressionResumed: Say(log_, t.compressionResumed); return;
        default: break;
    }
    const CaptureChannel& c = *threads_.channels[static_cast<size_t>(i)];
    if (!c.signal) return;
    const bool isWriter = step == Step::BeforeWriter || step == Step::AfterWriter;
    if (step == Step::BeforeWriter || step == Step::BeforeCompression) {
        Say(log_, isWriter ? t.writerCreating : t.compressionCreating, i);
        Say(log_, isWriter ? t.writerCreated : t.compressionCreated, i);
    } else {
        Say(log_, isWriter ? t.writerStarted : t.compressionStarted, i);
        Say(log_, isWriter ? t.writerPosted : t.compressionPosted, i, c.block.Rows(), c.block.Cols(), rows_, cols_);
    }
}

void Session::PlanAndMeasureDisk() {
    const CameraRecords& ref = *cameras_[static_cast<size_t>(settings_.referenceChannel)];
    if (settings_.duration < 0.0) Say(log_, settings_.texts.twilightToCompute);
    // A negative duration asks for a twilight-based start and end from the reference channel's
    // site. A refused plan ends the run with the program's own exit code.
    plan_ = PlanCapture(sessionJD_, sessionUT_, settings_.duration, ref.Latitude(), ref.LongitudeWest());
    if (plan_.refused)
        Fatal(settings_.twilightMessageNamesLatitude
                  ? Format(" ERROR ===> Twilight calculation does not work beyond certain latitudes %lf\n",
                           ref.Latitude() * 57.296)
                  : std::string(" ERROR ===> Twilight calculation does not work above certain latitudes\n"),
              settings_.twilightRefusedCode);
    plannedSeconds_ = plan_.PlannedSeconds();
    // Explicit start and end times are shown only when the plan does not wait for ENTER.
    if (!plan_.waitForEnter) {
        os::UtcTime s = CalendarDate(plan_.start), e = CalendarDate(plan_.end);
        log_.Both("\n Start Time = %02d/%02d/%4d  %02d:%02d  UT \n", s.month, s.day, s.year, s.hour, s.minute);
        log_.Both("\n   End Time = %02d/%02d/%4d  %02d:%02d  UT \n", e.month, e.day, e.year, e.hour, e.minute);
    }
    Say(log_, settings_.texts.startEstablished);

    // The room that counts is where the FF files are written: a captured folder on a disk of its
    // own has that disk's room, not the base folder's.
    os::DiskSpace space;
    os::FreeDiskSpace(capturedFolder_, &space);
    // With no size given, an FF file takes rows×cols×4+20 bytes: 640×480 gives 1228820. Free space
    // of 1300000000 with a 71180000 reserve then leaves room for 1000 files.
    int64_t bytesPerFile = settings_.bytesPerFFFile > 0
                               ? settings_.bytesPerFFFile
                               : static_cast<int64_t>(rows_) * cols_ * 4 + 20;
    // A zero or overflowed size is kept at 1 so the division below can be done.
    if (bytesPerFile <= 0) bytesPerFile = 1;
    diskCapacity_ = (space.FreeBytes() - settings_.diskReserveBytes) / bytesPerFile;
    // With no room, Capture ends as DiskFull before its first frame; the warning clamps a negative
    // capacity to 0.
    if (diskCapacity_ <= 0) {
        noRoomAtStart_ = true;
        log_.Both(" ===> No disk space to capture: %lld bytes free, the reserve is %lld bytes and an FF file"
                  " takes %lld\n",
                  static_cast<long long>(space.FreeBytes()), static_cast<long long>(settings_.diskReserveBytes),
                  static_cast<long long>(bytesPerFile));
    }
    if (diskCapacity_ < settings_.texts.diskWarningBelow)
        Say(log_, settings_.texts.diskWarning, static_cast<int>(std::max<int64_t>(diskCapacity_, 0)));
    Say(log_, settings_.texts.diskChecked);
    if (!settings_.shortenDurationForDisk) return;
    // With 256 frames at 25 per second, a file covers 10.24 s. For 1000 files, archive flag
    // exactly 1 and two channels with signal, that gives 10.24×1000/2/2 = 2560 s.
    double secondsPerFile = settings_.framesPerBlock / settings_.droppedFrameRate;
    // Copying the detected files into the archive needs room for them too.
    double secondsAvailable = secondsPerFile * static_cast<double>(diskCapacity_) /
                              (settings_.archiveFlag == 1 ? 2.0 : 1.0) / std::max(1, channelsWithSignal_);
    if (plannedSeconds_ > secondsAvailable) {
        // The original length is kept so that an early ENTER start does not undo the disk limit.
        shortenedFromSeconds_ = plannedSeconds_;
        plannedSeconds_ = std::max(0.0, secondsAvailable);
        log_.Both(" Disk space will limit this collection duration to %lf hours\n", plannedSeconds_ / 3600.0);
        // The station's log readers know the cluster lines; a file-system block is one cluster
        // of one sector.
        log_.Log(" sectorsPerCluster = %ld\n", 1L);
        log_.Log(" bytesPerSector    = %lld\n", static_cast<long long>(space.bytesPerBlock));
        log_.Log(" numFreeClusters   = %lld\n", static_cast<long long>(space.freeBlocks));
        log_.Log(" numTotalClusters  = %lld\n", static_cast<long long>(space.totalBlocks));
        log_.Log(" Gbytes free       = %lld\n", static_cast<long long>(space.FreeBytes() / 1000000 / 1000));
        log_.Log(" bytesPerFile      = %lld\n", static_cast<long long>(bytesPerFile));
        log_.Log(" maxFilesFF        = %lld\n", static_cast<long long>(diskCapacity_));
        log_.Log(" secondsPerFile    = %lf\n", secondsPerFile);
        log_.Log(" seconds avail     = %lf\n", secondsAvailable);
    }
}

void Session::WaitForStart() {
    double now = JulianDate(os::SystemTimeUTC());
    // In ENTER mode the loop polls every 200 ms, and a stop signal also ends the wait. Once the
    // wait ends, the end is set one day after the start, and the smaller planned length is kept,
    // so a disk limit still holds.
    if (plan_.waitForEnter) {
        log_.Console("\n Hit the ENTER key when ready to start capture \n\n");
        for (;;) {
            device_.WhileWaiting();
            std::optional<int> key = keys_->WaitKey(200.0);
            // A console that has ended can never send ENTER, so the run stops instead of waiting
            // forever.
            if (key == os::kKeyEnter || os::StopSignal() != 0) break;
            if (keys_->Ended())
                Fatal(" ERROR ===> No console to press ENTER on: start the capture with a duration in hours"
                      " or a sun elevation\n",
                      kExitNoConsoleAnswer);
        }
        plan_.start = JulianDate(os::SystemTimeUTC());
        plan_.end = plan_.start + 1.0;
        plannedSeconds_ = std::min(plannedSeconds_, plan_.PlannedSeconds());
        return;
    }
    if (plan_.start > now) {
        os::UtcTime s = CalendarDate(plan_.start);
        log_.Both("\n WAITING for sun to drop lower before capture start at %02d:%02d UT\n", s.hour, s.minute);
        const bool enterStarts = !settings_.texts.earlyStartPrompt.Empty();
        Say(log_, settings_.texts.earlyStartPrompt);
        // A stop signal leaves the wait early, and Capture then ends on that same signal.
        while (plan_.start > now && os::StopSignal() == 0) {
            device_.WhileWaiting();
            // Never sleep past the start: a short last pause keeps the start on time.
            double pauseMs = std::min(settings_.waitForSunPauseMs, (plan_.start - now) * 86400000.0 + 1.0);
            if (enterStarts && !keys_->Ended()) {
                // ENTER starts the capture at once; other keys only shorten this pause.
                if (keys_->WaitKey(pauseMs) == os::kKeyEnter) {
                    plan_.start = JulianDate(os::SystemTimeUTC());
                    // An early start recomputes the planned length from the new start, unless the
                    // disk limit had already cut it.
                    if (shortenedFromSeconds_ <= 0.0) plannedSeconds_ = plan_.PlannedSeconds();
                    return;
                }
            } else {
                os::SleepMs(pauseMs);
            }
            Say(log_, settings_.texts.sunPause);
            now = JulianDate(os::SystemTimeUTC());
        }
    }
}

void Session::SayCaptureStarted() {
    const SessionTexts& t = settings_.texts;
    // An available start-at or until line is preferred; otherwise the plain started line is said.
    if (plan_.waitForEnter && !t.captureStartedAt.Empty()) {
        os::UtcTime start = CalendarDate(plan_.start);
        Say(log_, t.captureStartedAt, start.hour, start.minute);
    } else if (!plan_.waitForEnter && !t.captureStartedUntil.Empty()) {
        os::UtcTime end = CalendarDate(plan_.end);
        Say(log_, t.captureStartedUntil, end.hour, end.minute);
    } else {
        Say(log_, t.captureStarted);
    }
}

// Until a channel's first block ends, its first frame stands in for its average plane.
void Session::SeedPictures() {
    // Each channel's first buffer is seeded at its own block size, since a channel's size can
    // differ from rows_/cols_.
    for (const auto& c : threads_.channels)
        threads_.pictures.Seed(c->index, device_.FirstBuffer(c->index), c->block.Rows(), c->block.Cols());
}

}  // namespace capture
