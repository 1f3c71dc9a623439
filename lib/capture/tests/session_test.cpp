#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <ctime>
#include <map>
#include <mutex>
#include <set>
#include <thread>

#include "lib/capture/schedule.h"
#include "lib/capture/session.h"
#include "lib/capture/station_links.h"
#include "lib/capture/tests/station_fixture.h"
#include "common/ff/ff_file.h"
#include "common/text/text_lines.h"
#include "platform/grabbers/sky/sky_cal_file.h"
#include "base/disk.h"
#include "base/file_locks.h"
#include "base/stop_signals.h"
#include "tests/support/wait.h"

namespace fs = std::filesystem;
using test_support::CountOf;
using test_support::FileLines;
using test_support::ReadAll;

namespace {

const std::vector<int> kCameras{101, 102};

std::vector<std::string> FFFiles(const std::string& folder) {
    std::vector<std::string> names;
    if (!fs::exists(folder)) return names;
    for (const auto& e : fs::directory_iterator(folder))
        if (common::ff::ParseFFName(e.path().filename().string())) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// FF files anywhere below the folder, while a capture may be moving them.
std::vector<std::string> FFFilesBelow(const fs::path& folder) {
    std::vector<std::string> names;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::string name = it->path().filename().string();
        if (name.rfind("FF_", 0) == 0 && name.size() > 4 && name.substr(name.size() - 4) == ".bin")
            names.push_back(name);
    }
    return names;
}

// FF names of the tracks of a detection file, in file order.
std::vector<std::string> TrackNames(const std::string& path) {
    std::vector<std::string> names;
    auto lines = FileLines(path);
    for (size_t i = 11; i + 1 < lines.size(); ++i)
        if (lines[i] == std::string(55, '-')) names.push_back(common::text::TrimRight(lines[i + 1]));
    return names;
}

// A CAL file of the simulated sky for the first camera, made an hour ago; its path.
std::string WriteCalAnHourAgo(const capture_test::Station& station) {
    grabbers::sky::SkyConfig sky;
    sky.cameras = kCameras;
    std::string error;
    std::string cal = grabbers::sky::WriteSkyCalFile(station.base + "ORVI/Cal/", sky, 0,
                                                     os::UnixMillisecondsUTC() - 3600000, {75.0, 45.0, 0.25}, &error);
    EXPECT_FALSE(cal.empty()) << error;
    return cal;
}

}  // namespace

TEST(CaptureSession, ANightOfSecondsWritesDetectsMergesAndArchives) {
    setenv("ORVI_IDLE_PRIORITY", "1", 1);  // detectors as a station runs them, whatever the test run says
    capture_test::Station station("night", kCameras);
    capture_test::SkyDevice device(kCameras, station.truthLog);
    // Camera 101 has a calibration from an hour ago; camera 102 has none.
    std::string cal = WriteCalAnHourAgo(station);
    ASSERT_FALSE(cal.empty());
    // A file without its star table is shorter than any real calibration: pad it to the size
    // below which a CAL file counts as corrupt.
    while (fs::file_size(cal) < 2448) std::ofstream(cal, std::ios::app | std::ios::binary) << "\r\n";
    capture::SessionSettings settings = station.Settings(kCameras);
    settings.onRelease = [](const auto& say) { say("\n Memory release\n"); };
    capture::SessionResult result = capture::RunCaptureSession(settings, device);
    ASSERT_EQ(result.exitCode, capture::kExitNormal);

    // FF files: names of both cameras, the right size and header, each detected once, at idle priority.
    auto ff = FFFiles(result.capturedFolder);
    ASSERT_GE(ff.size(), 2u);  // up to 10; fewer when a loaded machine drops frames
    EXPECT_EQ(result.filesWritten, static_cast<int>(ff.size()));
    std::set<int> cameras;
    for (const auto& name : ff) {
        cameras.insert(common::ff::ParseFFName(name)->camera);
        EXPECT_EQ(fs::file_size(result.capturedFolder + name), 36u + 4u * 48u * 64u) << name;
        std::ifstream in(result.capturedFolder + name, std::ios::binary);
        int32_t header[9];
        in.read(reinterpret_cast<char*>(header), sizeof header);
        EXPECT_EQ(header[0], -1);
        EXPECT_EQ(header[1], 48);
        EXPECT_EQ(header[2], 64);
        EXPECT_EQ(header[3], 16);
        EXPECT_EQ(header[4], common::ff::ParseFFName(name)->firstFrame);
        EXPECT_EQ(header[4] % 16, 0);
        EXPECT_EQ(header[7], 2);
        EXPECT_EQ(header[8], 30000);
    }
    EXPECT_EQ(cameras, (std::set<int>{101, 102}));
    std::string calls = ReadAll(station.callLog);
    for (const auto& name : ff) EXPECT_EQ(CountOf(calls, "\"" + result.capturedFolder + name + "\""), 1) << name;
    EXPECT_EQ(CountOf(calls, "nice=19 sched=idle args=2"), static_cast<int>(ff.size()));

    // The merged file: every subset track, in time order; its FF files copied to the archive.
    std::string merged = result.archiveFolder + "FTPdetectinfo_000101000102_" + fs::path(result.capturedFolder).parent_path().filename().string() + ".txt";
    ASSERT_TRUE(fs::exists(merged)) << merged;
    auto tracks = TrackNames(merged);
    size_t subsetTracks = TrackNames(result.archiveFolder + "FTPdetectinfo_800001_Subset.txt").size() +
                          TrackNames(result.archiveFolder + "FTPdetectinfo_800002_Subset.txt").size();
    EXPECT_EQ(tracks.size(), subsetTracks);
    EXPECT_GE(tracks.size(), 1u);
    EXPECT_EQ(result.tracksMerged, static_cast<int>(tracks.size()));
    EXPECT_EQ(FileLines(merged)[0], capture::Format("Meteor Count = %06d", result.tracksMerged));
    for (size_t i = 1; i < tracks.size(); ++i) EXPECT_LE(tracks[i - 1].substr(10, 19), tracks[i].substr(10, 19));
    for (const auto& name : tracks) {
        EXPECT_TRUE(fs::exists(result.archiveFolder + name)) << name;
        EXPECT_TRUE(fs::exists(result.capturedFolder + name)) << name;  // copied, not moved
    }
    EXPECT_LT(FFFiles(result.archiveFolder).size(), ff.size() + 1);

    // Settings copies, time offsets and logs.
    for (const char* file : {"LASTSETTINGS.txt", "ReprocessParameters.txt", "CameraTimeOffsets.txt", "CaptureStats.log",
                             "CaptureTimesBlock.log", "CaptureTimesF2F.log"})
        EXPECT_TRUE(fs::exists(result.archiveFolder + file)) << file;
    auto offsets = FileLines(result.capturedFolder + "CameraTimeOffsets.txt");
    ASSERT_EQ(offsets.size(), 4u);
    EXPECT_EQ(offsets[2].substr(0, 17), "101      +0.00   ");
    std::string log = ReadAll(result.capturedFolder + "CaptureStats.log");
    EXPECT_NE(log.find("\n Planned duration = 0.000833 hr"), std::string::npos);
    EXPECT_NE(log.find("CAPTURE HALTED at"), std::string::npos);
    EXPECT_NE(log.find("Done with Processing"), std::string::npos);
    // The program's release messages come before the last line of the log.
    EXPECT_LT(log.find("\r\n Memory release\r\n"), log.find("Done with Processing"));
    EXPECT_EQ(log.find("Cal file for camera 101"), std::string::npos);
    EXPECT_NE(log.find(" =========> MISSING Cal file for camera 102"), std::string::npos);
    // Blocks of 16 frames are timed too: the header names their nominal 0.533 s.
    auto blockLog = FileLines(result.capturedFolder + "CaptureTimesBlock.log");
    ASSERT_GE(blockLog.size(), 27u);
    EXPECT_EQ(blockLog[0], "FF files that experienced one or more dropped frames re nominal    0.533 sec");
    EXPECT_EQ(blockLog.back().substr(0, 37), "Number of FF files  >=  20 dropped = ");
    int timed = 0;
    for (size_t i = blockLog.size() - 21; i < blockLog.size(); ++i) timed += std::stoi(blockLog[i].substr(37, 12));
    EXPECT_GE(timed, 2);
    EXPECT_EQ(result.droppedFrames.size(), 2u);
}

// A CAL file with a value that does not scan leaves its camera uncalibrated, with a message
// naming the file, the line and the value; the night goes on.
TEST(CaptureSession, ADamagedCalFileLeavesTheCameraUncalibratedAndTheNightGoesOn) {
    capture_test::Station station("damaged_cal", kCameras);
    capture_test::SkyDevice device(kCameras, station.truthLog);
    std::string cal = WriteCalAnHourAgo(station);
    ASSERT_FALSE(cal.empty());
    std::vector<std::string> lines = FileLines(cal);
    size_t latitude = 0;
    while (latitude < lines.size() && lines[latitude].find("Latitude +north") == std::string::npos) ++latitude;
    ASSERT_LT(latitude, lines.size());
    lines[latitude] = lines[latitude].substr(0, lines[latitude].find('=') + 1) + " north";
    {
        std::ofstream out(cal, std::ios::binary | std::ios::trunc);
        for (const auto& line : lines) out << line << "\r\n";
        for (int pad = 0; pad < 2448; pad += 2) out << "\r\n";  // past the size of a corrupt file
    }
    capture::SessionSettings settings = station.Settings(kCameras);
    settings.duration = 1.0 / 3600.0;
    capture::SessionResult result = capture::RunCaptureSession(settings, device);
    EXPECT_EQ(result.exitCode, capture::kExitNormal);
    std::string log = ReadAll(result.capturedFolder + "CaptureStats.log");
    EXPECT_NE(log.find(" =========> DAMAGED Cal file for camera 101: Calibration file " + cal + " is damaged: line " +
                       std::to_string(latitude + 1) + ": the latitude value \"north\" is not a number"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find(" =========> MISSING Cal file for camera 102"), std::string::npos);
    EXPECT_TRUE(fs::exists(result.mergedFile));
}

// SIGINT and SIGHUP stop the night in order too, each with the stop code.
TEST(CaptureSession, StopSignalsEndTheNightInOrderWithTheirOwnCode) {
    for (int signal : {SIGINT, SIGHUP}) {
        SCOPED_TRACE(os::StopSignalName(signal));
        os::ClearStopSignal();
        capture_test::Station station("stop_signal", kCameras);
        capture_test::SkyDevice device(kCameras, station.truthLog);
        capture::SessionSettings settings = station.Settings(kCameras);
        settings.duration = 60.0 / 3600.0;
        int frames = 0;
        settings.onFrame = [&](int) {
            if (++frames == 40) std::raise(signal);
        };
        capture::SessionResult result = capture::RunCaptureSession(settings, device);
        os::ClearStopSignal();
        EXPECT_EQ(result.exitCode, capture::kExitStopSignal);
        std::string log = ReadAll(result.capturedFolder + "CaptureStats.log");
        EXPECT_NE(log.find(std::string(" ") + os::StopSignalName(signal) + " received at "), std::string::npos) << log;
        EXPECT_NE(log.find("Capture ended early: stopped by a signal (exit code 76)"), std::string::npos);
        EXPECT_TRUE(fs::exists(result.mergedFile));
        EXPECT_TRUE(fs::exists(result.capturedFolder + "CameraTimeOffsets.txt"));
        EXPECT_TRUE(fs::exists(result.archiveFolder + "CaptureStats.log"));
    }
}

TEST(CaptureSession, MoveArchivesTheDetectedFilesOutOfTheCapturedFolder) {
    capture_test::Station station("move", kCameras);
    capture_test::SkyDevice device(kCameras, station.truthLog);
    capture::SessionSettings settings = station.Settings(kCameras);
    settings.archiveFlag = 2;
    settings.detectionProcesses = 1;
    capture::SessionResult result = capture::RunCaptureSession(settings, device);
    ASSERT_EQ(result.exitCode, capture::kExitNormal);
    auto tracks = TrackNames(result.mergedFile);
    ASSERT_GE(tracks.size(), 1u);
    for (const auto& name : tracks) {
        EXPECT_TRUE(fs::exists(result.archiveFolder + name)) << name;
        EXPECT_FALSE(fs::exists(result.capturedFolder + name)) << name;
    }
    EXPECT_NE(ReadAll(result.capturedFolder + "CaptureStats.log").find(" Moving " + tracks[0] + " file to archive"),
              std::string::npos);
}

TEST(CaptureSession, NoDetectorsAndNoArchiveLeaveAHeaderOnlyMergeInTheCapturedFolder) {
    capture_test::Station station("no_detect", kCameras);
    capture_test::SkyDevice device(kCameras, station.truthLog);
    capture::SessionSettings settings = station.Settings(kCameras);
    settings.archiveFlag = 0;
    settings.detectionProcesses = 0;
    settings.duration = 1.0 / 3600.0;
    capture::SessionResult result = capture::RunCaptureSession(settings, device);
    ASSERT_EQ(result.exitCode, capture::kExitNormal);
    EXPECT_EQ(result.archiveFolder, result.capturedFolder);
    EXPECT_EQ(FileLines(result.mergedFile).size(), 11u);
    EXPECT_EQ(FileLines(result.mergedFile)[0], "Meteor Count = 000000");
    EXPECT_TRUE(fs::exists(result.capturedFolder + "LASTSETTINGS.txt"));
    EXPECT_FALSE(fs::exists(station.callLog));
    EXPECT_FALSE(fs::exists(station.base + "ORVI/ArchivedFiles"));
}

TEST(CaptureSession, WaitsForTheEveningCrossingOnAnOffsetClockAndStopsOnCtrlPTwiceFromAPipe) {
    capture_test::Station station("evening", kCameras, 45.0, 75.0);
    // Put the clock three seconds before tonight's crossing of -12 degrees at the site.
    os::ConfigureClock(0.0, 1.0);
    os::UtcTime now = os::SystemTimeUTC();
    double evening = 0.0, morning = 0.0;
    double lat = 45.0 * 3.141592654 / 180.0, lon = 75.0 * 3.141592654 / 180.0;
    capture::SunCrossings(now, -12.0, lat, lon, &evening, &morning);
    double nowJD = capture::JulianDate(now);
    os::ConfigureClock((evening - nowJD) * 86400.0 - 3.0, 1.0);
    int keys[2];
    ASSERT_EQ(pipe(keys), 0);
    ASSERT_EQ(write(keys[1], "\x10\x10", 2), 2);  // read only once the capture runs
    capture_test::SkyDevice device(kCameras, station.truthLog);
    capture::SessionSettings settings = station.Settings(kCameras);
    settings.duration = -12.0;
    settings.keyDescriptor = keys[0];
    double start = os::ClockSeconds();
    capture::SessionResult result = capture::RunCaptureSession(settings, device);
    double waited = os::ClockSeconds() - start;
    os::ConfigureClock(0.0, 1.0);
    close(keys[0]);
    close(keys[1]);
    EXPECT_EQ(result.exitCode, capture::kExitNormal);
    EXPECT_GT(device.waitingCalls.load(), 0);
    EXPECT_GE(waited, 2.0);
    EXPECT_LT(waited, 60.0);  // stopped by the keys, not at the morning crossing
    std::string log = ReadAll(result.capturedFolder + "CaptureStats.log");
    EXPECT_NE(log.find("WAITING for sun to drop lower before capture start at"), std::string::npos);
    EXPECT_NE(log.find("   End Time = "), std::string::npos);
    EXPECT_EQ(log.find("CAPTURE HALTED"), std::string::npos);
}

TEST(CaptureSession, CtrlPThenAnotherKeyContinuesAndCtrlPTwiceStops) {
    capture_test::Station station("ctrlp", kCameras);
    capture_test::SkyDevice device(kCameras, station.truthLog);
    int keys[2];
    ASSERT_EQ(pipe(keys), 0);
    capture::SessionSettings settings = station.Settings(kCameras);
    settings.duration = 900.0 / 3600.0;  // only the keys end it within the test's time
    settings.keyDescriptor = keys[0];
    // The keys go in once the capture has written FF files: CTRL-P and another key after the
    // first, and CTRL-P twice once a later file shows that the capture went on.
    std::atomic<int> filesBeforeStop{0};
    std::thread typist([&] {
        test_support::WaitUntil([&] { return FFFilesBelow(station.root).size() >= 1; });
        (void)!write(keys[1], "\x10", 1);
        (void)!write(keys[1], "a", 1);
        const size_t seen = FFFilesBelow(station.root).size();
        test_support::WaitUntil([&] { return FFFilesBelow(station.root).size() >= seen + 2; });
        filesBeforeStop = static_cast<int>(FFFilesBelow(station.root).size());
        (void)!write(keys[1], "\x10\x10", 2);
    });
    double start = os::ClockSeconds();
    capture::SessionResult result = capture::RunCaptureSession(settings, device);
    double took = os::ClockSeconds() - start;
    typist.join();
    close(keys[0]);
    close(keys[1]);
    EXPECT_EQ(result.exitCode, capture::kExitNormal);
    EXPECT_LT(took, 600.0) << "the night was ended by the keys, not by its planned end";
    EXPECT_GE(filesBeforeStop, 3);
    EXPECT_GE(result.filesWritten, 3);
}

// Early ends: the night is still finished in order and the code says why.
TEST(CaptureSession, AFrameTimeOutEndsInOrderWithItsOwnCodeAndWritesTheLastBlock) {
    capture_test::Station station("timeout", kCameras);
    capture_test::SkyDevice device(kCameras, station.truthLog);
    device.StopAfterFrames(48);  // 3 blocks of 16 for channel 0; channel 1 (staggered by 5) has 2
    capture::SessionSettings settings = station.Settings(kCameras);
    settings.duration = 60.0 / 3600.0;
    settings.frameTimeoutMs = 300.0;
    capture::SessionResult result = capture::RunCaptureSession(settings, device);
    EXPECT_EQ(result.exitCode, capture::kExitFrameTimeout);
    EXPECT_EQ(device.timeouts, 1);
    // Every complete block is on disk, also one that no later frame launched. Frames the busy
    // compression thread had to skip (a slow machine) are not counted, so the numbers come from
    // each channel's counter.
    auto ff = FFFiles(result.capturedFolder);
    ASSERT_EQ(result.frameCounters.size(), 2u);
    bool pendingAtEnd = false;
    for (int ch = 0; ch < 2; ++ch) {
        int32_t handed = result.frameCounters[static_cast<size_t>(ch)] + 1;
        int files = 0;
        for (const auto& n : ff) files += common::ff::ParseFFName(n)->camera == kCameras[static_cast<size_t>(ch)];
        EXPECT_EQ(files, handed / 16) << "channel " << ch;
        pendingAtEnd = pendingAtEnd || (handed >= 16 && handed % 16 == 0);
    }
    EXPECT_TRUE(fs::exists(result.mergedFile));
    std::string log = ReadAll(result.capturedFolder + "CaptureStats.log");
    EXPECT_NE(log.find("STOPPING CAPTURE"), std::string::npos);
    EXPECT_EQ(log.find("Writing the last complete block of channel") != std::string::npos, pendingAtEnd);
    EXPECT_NE(log.find("no frame from the cameras (exit code 71)"), std::string::npos);
    EXPECT_NE(log.find("Done with Processing"), std::string::npos);
}

// A device whose first buffers hold a flat picture of its own (70 + channel).
class SeededSkyDevice : public capture_test::SkyDevice {
public:
    using SkyDevice::SkyDevice;
    const uint8_t* FirstBuffer(int channel) override {
        first_.assign(48 * 64, static_cast<uint8_t>(70 + channel));
        firsts_.push_back(first_);
        return firsts_.back().data();
    }

private:
    std::vector<uint8_t> first_;
    std::vector<std::vector<uint8_t>> firsts_;
};

TEST(CaptureSession, TheProgramSeesTheFirstFramesUntilTheFirstBlocksEndThenTheirAveragesAndNames) {
    capture_test::Station station("pictures", kCameras);
    SeededSkyDevice device(kCameras, station.truthLog);
    device.StopAfterFrames(64);  // up to four blocks of 16 on channel 0
    capture::SessionSettings settings = station.Settings(kCameras);
    settings.duration = 60.0 / 3600.0;
    settings.frameTimeoutMs = 300.0;
    const capture::ChannelPictures* pictures = nullptr;
    settings.onLogOpen = [&](const capture::SessionOpened& opened) { pictures = opened.pictures; };
    std::vector<uint8_t> plane, atFirstFrame, atLastFrame;
    std::string nameAtLastFrame;
    long blocksAtLastFrame = 0;
    int rows = 0, cols = 0;
    // The program hears of the capture start once, before any frame.
    int starts = 0, frames = 0, framesBeforeStart = -1;
    settings.onCaptureStart = [&] {
        ++starts;
        framesBeforeStart = frames;
    };
    settings.onFrame = [&](int channel) {
        ++frames;
        if (channel != 0 || pictures == nullptr) return;
        if (!pictures->AveragePlane(0, &plane, &rows, &cols)) return;
        if (atFirstFrame.empty()) atFirstFrame = plane;
        atLastFrame = plane;
        blocksAtLastFrame = pictures->BlocksShown(0);
        nameAtLastFrame = pictures->CurrentName(0);
    };
    capture::SessionResult result = capture::RunCaptureSession(settings, device);
    EXPECT_EQ(result.exitCode, capture::kExitFrameTimeout);
    EXPECT_EQ(starts, 1);
    EXPECT_EQ(framesBeforeStart, 0);
    EXPECT_GT(frames, 0);
    ASSERT_NE(pictures, nullptr);
    EXPECT_EQ(atFirstFrame, std::vector<uint8_t>(48 * 64, 70));
    ASSERT_GE(blocksAtLastFrame, 1);
    EXPECT_EQ(rows * cols, 48 * 64);
    EXPECT_NE(atLastFrame, atFirstFrame);
    // The name shown is one the channel writes (or would write, were its block complete).
    auto fields = common::ff::ParseFFName(nameAtLastFrame);
    ASSERT_TRUE(fields) << nameAtLastFrame;
    EXPECT_EQ(fields->camera, 101);
    EXPECT_EQ(fields->firstFrame % 16, 0);
}

TEST(CaptureSession, AFullDiskEndsInOrderWithItsOwnCode) {
    capture_test::Station station("disk", kCameras);
    capture_test::SkyDevice device(kCameras, station.truthLog);
    capture::SessionSettings settings = station.Settings(kCameras);
    settings.duration = 60.0 / 3600.0;
    settings.shortenDurationForDisk = false;
    const int64_t perFile = 48 * 64 * 4 + 20;
    os::SetFreeDiskOverride(settings.diskReserveBytes + 3 * perFile);
    capture::SessionResult result = capture::RunCaptureSession(settings, device);
    os::SetFreeDiskOverride(std::nullopt);
    EXPECT_EQ(result.exitCode, capture::kExitDiskFull);
    EXPECT_GE(result.filesWritten, 3);
    EXPECT_LE(result.filesWritten, 5);
    std::string log = ReadAll(result.capturedFolder + "CaptureStats.log");
    EXPECT_NE(log.find("===> HALTING PROCESS: Disk space is nearly full"), std::string::npos);
    EXPECT_TRUE(fs::exists(result.mergedFile));
}

TEST(CaptureSession, LittleFreeSpaceShortensThePlannedDurationAndLogsTheDisk) {
    capture_test::Station station("shorten", kCameras);
    capture_test::SkyDevice device(kCameras, station.truthLog);
    capture::SessionSettings settings = station.Settings(kCameras);
    settings.duration = 60.0 / 3600.0;
    const int64_t perFile = 48 * 64 * 4 + 20;
    os::SetFreeDiskOverride(settings.diskReserveBytes + 6 * perFile);
    capture::SessionResult result = capture::RunCaptureSession(settings, device);
    os::SetFreeDiskOverride(std::nullopt);
    EXPECT_EQ(result.exitCode, capture::kExitNormal);
    std::string log = ReadAll(result.capturedFolder + "CaptureStats.log");
    // Six files of 16 frames at 30 per second, halved for the archive copies, over two channels.
    EXPECT_NE(log.find(" Disk space will limit this collection duration to 0.000222 hours\r\n"), std::string::npos);
    for (const char* line : {"\r\n sectorsPerCluster = 1\r\n", "\r\n bytesPerSector    = ", "\r\n numFreeClusters   = ",
                             "\r\n numTotalClusters  = ", "\r\n Gbytes free       = 0\r\n",
                             "\r\n bytesPerFile      = 12308\r\n", "\r\n maxFilesFF        = 6\r\n",
                             "\r\n secondsPerFile    = 0.533333\r\n", "\r\n seconds avail     = 0.800000\r\n"})
        EXPECT_NE(log.find(line), std::string::npos) << line;
    // The end of the night says it was shortened.
    EXPECT_NE(log.find(" ===> The capture was shortened for disk space: 0.000222 of the 0.016667 hours planned\r\n"),
              std::string::npos)
        << log;
}

// Free space below the reserve and one FF file leaves no time to capture: the night ends at once
// with the disk-full code and says why, after the end steps.
TEST(CaptureSession, NoRoomForOneFFFileAtStartEndsWithTheDiskFullCode) {
    capture_test::Station station("noroom", kCameras);
    capture_test::SkyDevice device(kCameras, station.truthLog);
    capture::SessionSettings settings = station.Settings(kCameras);
    settings.duration = 60.0 / 3600.0;
    const int64_t perFile = 48 * 64 * 4 + 20;
    os::SetFreeDiskOverride(settings.diskReserveBytes + perFile / 2);
    capture::SessionResult result = capture::RunCaptureSession(settings, device);
    os::SetFreeDiskOverride(std::nullopt);
    EXPECT_EQ(result.exitCode, capture::kExitDiskFull);
    EXPECT_EQ(result.filesWritten, 0);
    std::string log = ReadAll(result.capturedFolder + "CaptureStats.log");
    EXPECT_NE(log.find(" ===> No disk space to capture: "), std::string::npos) << log;
    EXPECT_NE(log.find("===> HALTING PROCESS: Disk space is nearly full"), std::string::npos);
    EXPECT_NE(log.find(" ===> Capture ended early: disk full (exit code 72)"), std::string::npos);
    EXPECT_EQ(log.find("shortened for disk space"), std::string::npos);
    EXPECT_TRUE(fs::exists(result.mergedFile));
    EXPECT_TRUE(fs::exists(result.capturedFolder + "CameraTimeOffsets.txt"));
}

TEST(CaptureSession, NoSignalOnAnyChannelEndsAtOnceWithItsOwnCode) {
    capture_test::Station station("nosignal", kCameras);
    capture_test::SkyDevice device(kCameras, station.truthLog);
    device.SetNoSignal(0);
    device.SetNoSignal(1);
    capture::SessionSettings settings = station.Settings(kCameras);
    capture::SessionResult result = capture::RunCaptureSession(settings, device);
    EXPECT_EQ(result.exitCode, capture::kExitNoSignal);
    EXPECT_TRUE(FFFiles(result.capturedFolder).empty());
    EXPECT_TRUE(fs::exists(result.capturedFolder + "CameraTimeOffsets.txt"));
}

TEST(CaptureSession, AMalformedDetectorRecordIsSkippedAndTheNightGoesOn) {
    capture_test::Station station("malformed", kCameras);
    setenv("ORVI_SPOTTER_MALFORMED", "1", 1);
    setenv("ORVI_SPOTTER_FAULTMATCH", "FF_000102_", 1);
    capture_test::SkyDevice device(kCameras, station.truthLog);
    capture::SessionResult result = capture::RunCaptureSession(station.Settings(kCameras), device);
    EXPECT_EQ(result.exitCode, capture::kExitNormal);
    auto tracks = TrackNames(result.mergedFile);
    for (const auto& name : tracks) EXPECT_EQ(name.substr(0, 10), "FF_000101_");
    std::string log = ReadAll(result.capturedFolder + "CaptureStats.log");
    EXPECT_NE(log.find("Skipping malformed detection record"), std::string::npos);
    EXPECT_NE(log.find("malformed detection records were skipped"), std::string::npos);
}

TEST(CaptureSession, AFailedMergeEndsTheNightWithItsCodeAfterArchivingWhatItCan) {
    capture_test::Station station("mergefail", kCameras);
    capture_test::SkyDevice device(kCameras, station.truthLog);
    capture::SessionSettings settings = station.Settings(kCameras);
    std::string lost;
    settings.onLogOpen = [&](const capture::SessionOpened& opened) {
        lost = opened.capturedFolder;
        lost.replace(lost.find("CapturedFiles"), 13, "ArchivedFiles");
        lost += "FTPdetectinfo_800001_Subset.txt";
    };
    // The first slot's detection file disappears during the night.
    settings.onFrame = [&](int) {
        std::error_code ignored;
        if (!lost.empty()) fs::remove(lost, ignored);
    };
    capture::SessionResult result = capture::RunCaptureSession(settings, device);
    EXPECT_EQ(result.exitCode, capture::kExitMergeOpen);
    std::string log = ReadAll(result.capturedFolder + "CaptureStats.log");
    EXPECT_NE(log.find(" Cannot open file " + lost + " for reading \r\n Thus could not merge detectinfo files \r\n"),
              std::string::npos);
    EXPECT_NE(log.find(" ===> Capture failed: subset file cannot be merged (exit code 51)"), std::string::npos);
    // The other slot's tracks are merged and their FF files archived, with the logs and offsets.
    auto tracks = TrackNames(result.mergedFile);
    EXPECT_EQ(result.tracksMerged, static_cast<int>(tracks.size()));
    for (const auto& name : tracks) EXPECT_TRUE(fs::exists(result.archiveFolder + name)) << name;
    for (const char* file : {"CaptureStats.log", "CameraTimeOffsets.txt"})
        EXPECT_TRUE(fs::exists(result.archiveFolder + file)) << file;
}

TEST(CaptureSession, AHungDetectorIsEndedAfterItsLimitAndTheNightFinishes) {
    capture_test::Station station("hung", kCameras);
    setenv("ORVI_SPOTTER_HANG", "1", 1);
    capture_test::SkyDevice device(kCameras, station.truthLog);
    capture::SessionSettings settings = station.Settings(kCameras);
    settings.detectorLimitSeconds = 1.0;
    // Hung detectors would keep the night from its end: a wide bound tells their limit from a hang.
    double start = os::ClockSeconds();
    capture::SessionResult result = capture::RunCaptureSession(settings, device);
    EXPECT_LT(os::ClockSeconds() - start, 120.0);
    EXPECT_EQ(result.exitCode, capture::kExitNormal);
    EXPECT_EQ(result.tracksMerged, 0);
    EXPECT_NE(ReadAll(result.capturedFolder + "CaptureStats.log").find("left undetected"), std::string::npos);
}

// SIGTERM while the end of the night waits for hung detectors: they are ended in order, the merge,
// the archive and the time offsets follow at once, the files never detected are counted in the
// log, and the code says a signal stopped the night.
TEST(CaptureSession, AStopSignalDuringTheLastDetectionsGoesStraightToTheMerge) {
    capture_test::Station station("stop_hung", kCameras);
    setenv("ORVI_SPOTTER_HANG", "1", 1);
    os::CatchStopSignals();
    os::ClearStopSignal();
    capture_test::SkyDevice device(kCameras, station.truthLog);
    capture::SessionSettings settings = station.Settings(kCameras);
    settings.detectorLimitSeconds = 300.0;
    // The session names its log on this thread while the stopper reads the name on its own.
    std::mutex logMutex;
    std::string log;
    auto logName = [&] {
        std::lock_guard<std::mutex> lock(logMutex);
        return log;
    };
    settings.onLogOpen = [&](const capture::SessionOpened& opened) {
        std::lock_guard<std::mutex> lock(logMutex);
        log = opened.capturedFolder + "CaptureStats.log";
    };
    std::atomic<double> signalled{0.0};
    std::thread stopper([&] {
        test_support::WaitUntil(
            [&] {
                const std::string name = logName();
                return !name.empty() && ReadAll(name).find(" Finishing Detection Processing") != std::string::npos;
            },
            600.0);
        signalled = os::ClockSeconds();
        std::raise(SIGTERM);
    });
    capture::SessionResult result = capture::RunCaptureSession(settings, device);
    const double afterSignal = os::ClockSeconds() - signalled;
    stopper.join();
    os::ClearStopSignal();
    EXPECT_LT(afterSignal, 120.0) << "ended by the signal, not by the detectors' limit";
    EXPECT_EQ(result.exitCode, capture::kExitStopSignal);
    EXPECT_TRUE(fs::exists(result.mergedFile));
    EXPECT_TRUE(fs::exists(result.archiveFolder + "CameraTimeOffsets.txt"));
    EXPECT_TRUE(fs::exists(result.archiveFolder + "CaptureStats.log"));
    std::string text = ReadAll(log);
    EXPECT_NE(text.find(" ===> SIGTERM received: the running detectors are ended in order"), std::string::npos) << text;
    EXPECT_NE(text.find(capture::Format("\r\n Undetected FF files = %d\r\n", result.filesWritten)), std::string::npos)
        << text;
    EXPECT_LT(text.find(" Undetected FF files = "), text.find(" Combining "));
}

TEST(CaptureSession, CameraNumbersThatCannotNameFFFilesAreRefusedAtStart) {
    capture_test::Station station("camera", {1000000, 102});
    capture_test::SkyDevice device({1000000, 102}, station.truthLog);
    capture::SessionSettings settings = station.Settings({1000000, 102});
    EXPECT_EXIT(capture::RunCaptureSession(settings, device), testing::ExitedWithCode(capture::kExitCameraNumber),
                "");
}

// A session folder or a subset file that cannot be made ends the start with one message that
// names it, and the code of what cannot be done without it.
TEST(CaptureSession, AFolderOrSubsetFileThatCannotBeMadeEndsTheStartWithOneMessage) {
    struct Case {
        const char* name;
        const char* fileInTheWay;  // under ORVI/, where a folder belongs
        bool subsetInTheWay;       // a folder where the first slot's subset file belongs
        int code;
        const char* message;
    } cases[] = {
        {"archive", "ArchivedFiles", false, capture::kExitSubsetMissing,
         " ERROR ===> No session folder: cannot make the folder %sORVI/ArchivedFiles/20"},
        {"captured", "CapturedFiles", false, capture::kExitLogFile,
         " ERROR ===> No session folder: cannot make the folder %sORVI/CapturedFiles: "},
        {"subset", nullptr, true, capture::kExitSubsetMissing, " ERROR===> File %sORVI/ArchivedFiles/20"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        capture_test::Station station(std::string("unmade_") + c.name, kCameras);
        if (c.fileInTheWay != nullptr) std::ofstream(station.base + "ORVI/" + c.fileInTheWay) << "not a folder";
        capture_test::SkyDevice device(kCameras, station.truthLog);
        capture::SessionSettings settings = station.Settings(kCameras);
        if (c.subsetInTheWay)
            settings.onLogOpen = [](const capture::SessionOpened& opened) {
                std::string archive = opened.capturedFolder;
                archive.replace(archive.find("CapturedFiles"), 13, "ArchivedFiles");
                fs::create_directories(archive + "FTPdetectinfo_800001_Subset.txt");
            };
        std::string console = station.base + "console.txt";
        EXPECT_EXIT(
            {
                if (std::freopen(console.c_str(), "w", stdout) == nullptr) std::_Exit(99);
                capture::RunCaptureSession(settings, device);
            },
            testing::ExitedWithCode(c.code), "");
        std::string text = ReadAll(console);
        EXPECT_EQ(CountOf(text, " ERROR"), 1) << text;
        EXPECT_EQ(CountOf(text, capture::Format(c.message, station.base.c_str())), 1) << text;
    }
}

TEST(CaptureSession, EnterFromAPipeStartsAFullDayCaptureNamedByThatMoment) {
    capture_test::Station station("enter_ok", kCameras);
    capture_test::SkyDevice device(kCameras, station.truthLog);
    capture::SessionSettings settings = station.Settings(kCameras);
    settings.duration = 0.0;
    int keys[2];
    ASSERT_EQ(pipe(keys), 0);
    settings.keyDescriptor = keys[0];
    int frames = 0;
    settings.onFrame = [&](int) {
        if (++frames == 40) (void)!write(keys[1], "\x10\x10", 2);
    };
    // ENTER comes once the session waits for it.
    std::thread enter([&] {
        test_support::WaitUntil([&] { return device.waitingCalls.load() > 0; }, 600.0);
        (void)!write(keys[1], "\r\n", 2);
    });
    os::UtcTime before = os::SystemTimeUTC();
    capture::SessionResult result = capture::RunCaptureSession(settings, device);
    enter.join();
    close(keys[0]);
    close(keys[1]);
    EXPECT_EQ(result.exitCode, capture::kExitNormal);
    EXPECT_GT(device.waitingCalls.load(), 0);
    EXPECT_GE(frames, 40);
    std::string log = ReadAll(result.capturedFolder + "CaptureStats.log");
    EXPECT_NE(log.find("Planned duration = 24.000000 hr"), std::string::npos);
    EXPECT_EQ(log.find("Start Time ="), std::string::npos);
    // The merged file carries the moment ENTER was pressed (or a second later).
    std::string merged = fs::path(result.mergedFile).filename().string();
    EXPECT_EQ(merged.substr(0, 26), "FTPdetectinfo_000101000102");
    EXPECT_EQ(merged.substr(27, 10), capture::Format("%04d_%02d_%02d", before.year, before.month, before.day));
}

TEST(CaptureSession, AnEnterWaitWithNobodyToPressItFailsAtOnce) {
    capture_test::Station station("enter", kCameras);
    capture_test::SkyDevice device(kCameras, station.truthLog);
    capture::SessionSettings settings = station.Settings(kCameras);
    settings.duration = 0.0;
    int keys[2];
    ASSERT_EQ(pipe(keys), 0);
    close(keys[1]);
    settings.keyDescriptor = keys[0];
    EXPECT_EXIT(capture::RunCaptureSession(settings, device), testing::ExitedWithCode(capture::kExitNoConsoleAnswer),
                "");
    close(keys[0]);
}

namespace {

// Every file below the folders, with its bytes.
std::map<std::string, std::string> Snapshot(const std::vector<std::string>& folders) {
    std::map<std::string, std::string> files;
    for (const std::string& folder : folders)
        for (const auto& e : fs::recursive_directory_iterator(folder))
            if (e.is_regular_file()) files[e.path().string()] = ReadAll(e.path());
    return files;
}

// Runs a session with the clock set just after the start of the second that names the folder.
capture::SessionResult RunInTheSecondOf(const std::string& folder, const capture::SessionSettings& settings,
                                        capture::FrameDevice& device) {
    std::tm t{};
    const std::string name = fs::path(folder).parent_path().filename().string();
    EXPECT_EQ(std::sscanf(name.c_str(), "%d_%d_%d_%d_%d_%d", &t.tm_year, &t.tm_mon, &t.tm_mday, &t.tm_hour,
                          &t.tm_min, &t.tm_sec),
              6);
    t.tm_year -= 1900;
    t.tm_mon -= 1;
    const double second = static_cast<double>(timegm(&t));
    os::ConfigureClock(0.0, 1.0);
    os::ConfigureClock(second + 0.05 - static_cast<double>(os::UnixMillisecondsUTC()) / 1000.0, 1.0);
    capture::SessionResult result = capture::RunCaptureSession(settings, device);
    os::ConfigureClock(0.0, 1.0);
    return result;
}

}  // namespace

// FF files of the night's cameras that never got their own name (a writer stopped mid-file) are
// removed at the merge; a half-written file of another camera is not this night's to remove.
TEST(CaptureSession, HalfWrittenFFFilesOfTheNightAreRemovedAtTheMerge) {
    capture_test::Station station("half", kCameras);
    capture_test::SkyDevice device(kCameras, station.truthLog);
    capture::SessionSettings settings = station.Settings(kCameras);
    settings.duration = 1.0 / 3600.0;
    const std::string ours = "FF_000102_20240101_000000_000_0000000.bin.tmp";
    const std::string other = "FF_000555_20240101_000000_000_0000000.bin.tmp";
    std::string folder;
    settings.onLogOpen = [&](const capture::SessionOpened& opened) {
        folder = opened.capturedFolder;
        for (const std::string& half : {ours, other}) std::ofstream(folder + half) << "half";
    };
    capture::SessionResult result = capture::RunCaptureSession(settings, device);
    EXPECT_EQ(result.exitCode, capture::kExitNormal);
    EXPECT_FALSE(fs::exists(folder + ours));
    EXPECT_TRUE(fs::exists(folder + other));
    EXPECT_NE(ReadAll(folder + "CaptureStats.log").find(" Removed " + ours + ", an FF file that was never completed\r\n"),
              std::string::npos);
}

// A capture killed during its archive step leaves the copy it was making under a hidden
// temporary name in its ArchivedFiles folder (grab817: FFbackupFiles). The next night removes
// those of every session whose capture no longer runs, and leaves a capture still running and
// other programs' files be.
TEST(CaptureSession, UnfinishedArchiveCopiesOfStoppedCapturesAreRemovedByTheNextNight) {
    capture_test::Station station("unfinished_copies", kCameras);
    const std::string killed = "2024_01_01_20_00_00", running = "2024_01_01_21_00_00";
    const std::vector<std::string> unfinished = {".FF_000101_20240101_200000_000_0000256.bin.a1B2c3.tmp",
                                                 ".CaptureStats.log.Zz9yX8.tmp", ".CaptureTimesF2F.log.000000.tmp"};
    // Not the archive step's: a detection file another program writes, a name of no temporary.
    const std::vector<std::string> others = {".FTPdetectinfo_000101000102_2024_01_01_20_00_00.txt.Qw12Er.tmp",
                                             ".FF_000101_20240101_200000_000_0000256.bin.tmp", "notes.txt"};
    const std::vector<std::string> kinds = {"ArchivedFiles/", "FFbackupFiles/"};
    for (const std::string& session : {killed, running}) {
        const std::string captured = station.base + "ORVI/CapturedFiles/" + session + "/";
        fs::create_directories(captured);
        std::ofstream(captured + "CaptureStats.log") << "a night\r\n";
        for (const std::string& kind : kinds) {
            fs::create_directories(station.base + "ORVI/" + kind + session);
            for (const auto* names : {&unfinished, &others})
                for (const std::string& name : *names) std::ofstream(station.base + "ORVI/" + kind + session + "/" + name) << "part";
        }
    }
    std::FILE* live = std::fopen((station.base + "ORVI/CapturedFiles/" + running + "/CaptureStats.log").c_str(), "rb");
    ASSERT_TRUE(live != nullptr && os::MarkInUse(fileno(live)));

    capture_test::SkyDevice device(kCameras, station.truthLog);
    capture::SessionSettings settings = station.Settings(kCameras);
    settings.duration = 1.0 / 3600.0;
    const capture::SessionResult result = capture::RunCaptureSession(settings, device);
    std::fclose(live);
    EXPECT_EQ(result.exitCode, capture::kExitNormal);
    const std::string log = ReadAll(result.capturedFolder + "CaptureStats.log");
    for (const std::string& kind : kinds) {
        for (const std::string& name : unfinished) {
            EXPECT_FALSE(fs::exists(station.base + "ORVI/" + kind + killed + "/" + name)) << kind << name;
            EXPECT_TRUE(fs::exists(station.base + "ORVI/" + kind + running + "/" + name)) << kind << name;
            EXPECT_NE(log.find(" Removed " + kind + killed + "/" + name +
                               ", an archive copy left unfinished by a capture that was stopped\r\n"),
                      std::string::npos)
                << log;
        }
        for (const std::string& name : others)
            for (const std::string& session : {killed, running})
                EXPECT_TRUE(fs::exists(station.base + "ORVI/" + kind + session + "/" + name)) << kind << name;
    }
}

// A clock that shows a night's start second again: the second night takes the next free second
// for its folders and says so; the first night's files stay as they were.
TEST(CaptureSession, ARepeatedStartSecondNeverOverwritesAnEarlierNight) {
    capture_test::Station station("repeat", kCameras);
    capture_test::SkyDevice first(kCameras, station.truthLog);
    capture::SessionSettings settings = station.Settings(kCameras);
    settings.duration = 2.0 / 3600.0;
    const capture::SessionResult night = capture::RunCaptureSession(settings, first);
    ASSERT_EQ(night.exitCode, capture::kExitNormal);
    ASSERT_FALSE(FFFiles(night.capturedFolder).empty());
    const auto before = Snapshot({night.capturedFolder, night.archiveFolder});

    capture_test::SkyDevice second(kCameras, station.truthLog);
    const capture::SessionResult again = RunInTheSecondOf(night.capturedFolder, settings, second);
    EXPECT_EQ(again.exitCode, capture::kExitNormal);
    EXPECT_EQ(Snapshot({night.capturedFolder, night.archiveFolder}), before);
    EXPECT_NE(again.capturedFolder, night.capturedFolder);
    EXPECT_NE(again.archiveFolder, night.archiveFolder);
    EXPECT_TRUE(fs::exists(again.mergedFile));
    EXPECT_FALSE(FFFiles(again.capturedFolder).empty());
    const std::string name = fs::path(again.capturedFolder).parent_path().filename().string();
    const std::string taken = fs::path(night.capturedFolder).parent_path().filename().string();
    EXPECT_NE(ReadAll(again.capturedFolder + "CaptureStats.log")
                  .find(" ===> The session folders " + taken + " hold a capture of these cameras already: this session is " +
                        name + "\r\n"),
              std::string::npos);
}

// Two captures of other cameras in one second share the session folder: each keeps its logs
// (the second's named after its lowest camera), CameraTimeOffsets.txt holds the cameras of both,
// and each merges its own detections.
TEST(CaptureSession, CapturesOfOtherCamerasInOneSecondShareTheFolderAndLoseNothing) {
    const std::vector<int> others{201, 202};
    capture_test::Station station("share", {101, 102, 201, 202});
    capture_test::SkyDevice first(kCameras, station.truthLog);
    capture::SessionSettings settings = station.Settings(kCameras);
    settings.duration = 2.0 / 3600.0;
    const capture::SessionResult a = capture::RunCaptureSession(settings, first);
    ASSERT_EQ(a.exitCode, capture::kExitNormal);
    const std::string logA = ReadAll(a.capturedFolder + "CaptureStats.log");

    // Half-written FF files in the folder: one of the first capture, which has ended, and one of
    // a third that is still running (its log in use); the joining capture removes only the first.
    const std::string deadHalf = "FF_000101_20240101_000000_000_0000000.bin.tmp";
    const std::string liveHalf = "FF_000301_20240101_000000_000_0000000.bin.tmp";
    for (const std::string& half : {deadHalf, liveHalf}) std::ofstream(a.capturedFolder + half) << "half";
    std::ofstream(a.capturedFolder + "CaptureRuns.txt", std::ios::app) << "CaptureStats_000301.log 301\r\n";
    std::ofstream(a.capturedFolder + "CaptureStats_000301.log") << "running\r\n";
    std::FILE* running = std::fopen((a.capturedFolder + "CaptureStats_000301.log").c_str(), "rb");
    ASSERT_TRUE(running != nullptr && os::MarkInUse(fileno(running)));

    capture_test::SkyDevice device(others, station.truthLog);
    capture::SessionSettings board = station.Settings(others);
    board.duration = 2.0 / 3600.0;
    board.slotNumberBase = 800101;
    const capture::SessionResult b = RunInTheSecondOf(a.capturedFolder, board, device);
    EXPECT_EQ(b.exitCode, capture::kExitNormal);
    ASSERT_EQ(b.capturedFolder, a.capturedFolder);
    ASSERT_EQ(b.archiveFolder, a.archiveFolder);
    EXPECT_EQ(ReadAll(a.capturedFolder + "CaptureStats.log"), logA);
    for (const std::string& folder : {a.capturedFolder, a.archiveFolder}) {
        // The capture log up to its copy, and both timing logs with their summaries.
        EXPECT_NE(ReadAll(folder + "CaptureStats_000201.log").find(" Copying CaptureStats_000201.log file to archive"),
                  std::string::npos)
            << folder;
        for (const char* log : {"CaptureTimesBlock_000201.log", "CaptureTimesF2F_000201.log"})
            EXPECT_NE(ReadAll(folder + log).find("Camera # = "), std::string::npos) << folder << log;
        EXPECT_EQ(ReadAll(folder + "CaptureTimesBlock.log"), ReadAll(a.capturedFolder + "CaptureTimesBlock.log"));
        std::vector<std::string> rows = FileLines(folder + "CameraTimeOffsets.txt");
        ASSERT_EQ(rows.size(), 6u) << folder;
        for (size_t i = 0; i < 4; ++i) EXPECT_EQ(rows[2 + i].substr(0, 3), std::to_string(i < 2 ? 101 + i : 199 + i));
    }
    EXPECT_NE(ReadAll(a.capturedFolder + "CaptureStats_000201.log")
                  .find(" Session folder " + fs::path(a.capturedFolder).parent_path().filename().string() +
                        " is shared with another capture: this capture's logs are named with 000201\r\n"),
              std::string::npos);
    std::fclose(running);
    EXPECT_EQ(FileLines(a.capturedFolder + "CaptureRuns.txt"),
              (std::vector<std::string>{"CaptureStats.log 101 102", "CaptureStats_000301.log 301",
                                        "CaptureStats_000201.log 201 202"}));
    EXPECT_FALSE(fs::exists(a.capturedFolder + deadHalf));
    EXPECT_TRUE(fs::exists(a.capturedFolder + liveHalf));
    EXPECT_NE(ReadAll(a.capturedFolder + "CaptureStats_000201.log")
                  .find(" Removed " + deadHalf + ", left half-written by a capture that was stopped\r\n"),
              std::string::npos);
    EXPECT_TRUE(fs::exists(a.mergedFile));
    EXPECT_TRUE(fs::exists(b.mergedFile));
    EXPECT_NE(a.mergedFile, b.mergedFile);
    EXPECT_TRUE(fs::exists(b.archiveFolder + "FTPdetectinfo_800101_Subset.txt"));
}

TEST(CaptureSessionRules, DroppedFramesCountTheStaggerAndFrameNumbersStopBeforeEightDigits) {
    // Channel 2 of 4 with N = 256 starts at -1 - 2 x 51: 500 counted frames mean 603 handed.
    EXPECT_EQ(capture::DroppedFrames(30.0, 30.0, 500, 2, 4, 256), static_cast<long>(30.0 * 29.97) - 603);
    EXPECT_EQ(capture::DroppedFrames(10.0, 25.0, 249, 0, 4, 256), 0);
    EXPECT_FALSE(capture::FrameNumberWouldOverflow(9999999 - 128, 256));
    EXPECT_FALSE(capture::FrameNumberWouldOverflow(9999871, 256));   // block 9999872 still has seven digits
    EXPECT_FALSE(capture::FrameNumberWouldOverflow(10000000, 256));  // inside a block: no new name
    EXPECT_TRUE(capture::FrameNumberWouldOverflow(10000127, 256));   // block 10000128 would need eight
}

TEST(CaptureSessionRules, DroppedFramesPastTheStaggerAreAlikeForEveryStreamOfAGroup) {
    // Sixteen streams staggered in groups of eight (a board's channels and their twins), N = 64:
    // stream k starts at -1 - (k mod 8) x 7. In 12 s at 25 frames per second 300 frames come;
    // every stream handed them all reports none, and every stream that lost 20 reports the same
    // 14 (the offset (k mod 8 + 1) x 7 takes 6 frames more than the stream's own lead of 1).
    for (int k = 0; k < 16; ++k) {
        const int32_t start = -1 - (k % 8) * 7;
        EXPECT_EQ(capture::DroppedFramesPastStagger(12.0, 25.0, start + 300, k, 8, 64), 0) << k;
        EXPECT_EQ(capture::DroppedFramesPastStagger(12.0, 25.0, start + 280, k, 8, 64), 20 - 6) << k;
    }
    // Sixteen channels of 256 frames in one group (15 frames apart), at 30 counted as 29.97.
    EXPECT_EQ(capture::DroppedFramesPastStagger(60.0, 30.0, -1 - 15 * 15 + 1700, 15, 16, 256), 1798 - 1700 - 14);
}

TEST(CaptureSessionRules, CrossingsArePlacedAroundNow) {
    struct Case {
        double now, evening, morning, start, end;
    } cases[] = {
        {100.60, 100.95, 100.45, 100.95, 101.45},  // day: wait for the evening, end next morning
        {100.30, 100.95, 100.45, 100.30, 100.45},  // in the night: start at once, end this morning
        {100.99, 100.95, 100.45, 100.99, 101.45},  // after the evening crossing: start at once
    };
    for (const Case& c : cases) {
        double start = 0, end = 0;
        capture::PlaceCrossings(c.now, c.evening, c.morning, &start, &end);
        EXPECT_DOUBLE_EQ(start, c.start) << c.now;
        EXPECT_DOUBLE_EQ(end, c.end) << c.now;
    }
    os::UtcTime t;
    capture::Schedule refused = capture::PlanCapture(2461000.5, t, -12.0, 55.0 / 57.29578, 0.0);
    EXPECT_TRUE(refused.refused);
}
