// grab2255 as a real process on the simulated 2255.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <regex>

#include "capture/grab2255/tests/grab2255_process.h"
#include "common/ff/ff_compression.h"
#include "common/ff/ff_file.h"
#include "common/text/format.h"
#include "platform/kit/image.h"

using common::ff::FFcompressionState;
using common::ff::MTPcompression_UChar_FileRead;
using common::ff::MTPcompression_UChar_MemCleanup;
using common::ff::MTPcompression_UChar_MemReset;

namespace grab2255_test {
namespace {

struct Track {
    std::vector<std::pair<double, double>> points;  // column, row
};

// The tracks of a detection file: the segment lines after each camera line.
std::vector<Track> Tracks(const std::string& text) {
    std::vector<Track> tracks;
    std::istringstream in(text);
    std::string line;
    std::regex camera(R"(^\d{6} \d{4} \d{4} )");
    std::regex segment(R"(^(\d{4}\.\d) (\d{4}\.\d\d) (\d{4}\.\d\d) )");
    std::smatch m;
    while (std::getline(in, line)) {
        if (std::regex_search(line, camera)) {
            tracks.emplace_back();
        } else if (!tracks.empty() && std::regex_search(line, m, segment)) {
            tracks.back().points.emplace_back(std::stod(m[2]), std::stod(m[3]));
        }
    }
    return tracks;
}

// The FF files whose detection has ended ("Detection done <name>" in a program's output) and
// that hold a track in the detectors' subset files (in the session's archive folder).
class DetectedTracks {
public:
    int Count(const std::string& output, const fs::path& archived) {
        const std::string line = "Detection done ";
        for (size_t at = output.find(line, scanned_); at != std::string::npos; at = output.find(line, scanned_)) {
            const size_t end = output.find('\n', at);
            if (end == std::string::npos) break;  // the line is not complete yet
            pending_.push_back(output.substr(at + line.size(), end - at - line.size()));
            scanned_ = end;
        }
        if (pending_.empty() || archived.empty()) return count_;
        std::string subsets;
        for (const fs::path& f : Files(archived, "FTPdetectinfo_8")) subsets += ReadAll(f);
        // A detector writes its records before it ends, so a name not there has no track.
        for (const std::string& name : pending_) count_ += subsets.find(name) != std::string::npos ? 1 : 0;
        pending_.clear();
        return count_;
    }

private:
    size_t scanned_ = 0;
    std::vector<std::string> pending_;
    int count_ = 0;
};

TEST(Grab2255Run, CapturesThreeChannelsWithSignalAndShowsSkyAndTrack) {
    TestStation station("grab2255_night");
    ASSERT_TRUE(station.made) << station.problem;
    const std::string windows = station.Base() + "windows";
    fs::create_directories(windows);
    // The detectors run at idle priority: on a busy machine their first files end well after
    // the capture has begun. So the night (an hour planned) goes on until the detection of two
    // files with a track has ended (the program shows the latest detection of each pass in its
    // latest-detections window: at least one of them is shown), then CTRL-P twice ends it. Every
    // file written is detected before the night ends, so the capture is kept no longer.
    KeyPipe keys(station.root / "keys");
    ASSERT_TRUE(keys.Ready());
    test_support::ChildOptions options = TestStation::Options({{"ORVI_S2255_SIM_NO_SIGNAL", "3"},
                                                               {"ORVI_SKY_TRUTH_LOG", station.Base() + "SkyTruth.txt"},
                                                               {"ORVI_SKY_METEOR_INTERVAL_S", "0.7"},
                                                               {"ORVI_SKY_FIRST_METEOR_S", "0.2"},
                                                               {"ORVI_SPOTTER_CALLLOG", station.Base() + "calls.txt"},
                                                               {"ORVI_KIT_SAVE_DIR", windows}},
                                                              "", 240.0);
    options.input.reset();
    options.inputFile = keys.Path();
    test_support::Child child;
    ASSERT_TRUE(child.Start(station.Argv("grab2255", {"1", "101", "102", "103", "104", "2", "1", station.Base()}),
                            options))
        << child.OutputSoFar();
    DetectedTracks detections;
    const bool detected = test_support::WaitUntil(
        [&] {
            return detections.Count(child.OutputSoFar(), station.Session("ArchivedFiles")) >= 2 ||
                   child.Wait(0.0).has_value();
        },
        240.0);
    EXPECT_TRUE(detected) << "fewer than two detections with a track ended during the capture\n"
                          << child.OutputSoFar();
    ASSERT_TRUE(keys.Type("\x10\x10"));
    std::optional<ChildRun> ended = child.Wait(240.0);
    ASSERT_TRUE(ended) << child.OutputSoFar();
    const ChildRun& run = *ended;
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find(" No video signal present for channel 3 in videoChannelSetup2255"), std::string::npos);
    EXPECT_NE(run.output.find("\n CMU graphics cleanup\n"), std::string::npos);

    fs::path captured = OnlySession(station.root / "ORVI" / "CapturedFiles");
    fs::path archived = OnlySession(station.root / "ORVI" / "ArchivedFiles");
    ASSERT_FALSE(captured.empty());
    ASSERT_FALSE(archived.empty());
    for (const char* camera : {"FF_000101_", "FF_000102_", "FF_000104_"})
        EXPECT_GE(Files(captured, camera).size(), 1u) << camera;
    EXPECT_TRUE(Files(captured, "FF_000103_").empty());
    std::string log = ReadAll(captured / "CaptureStats.log");
    // Windows and device are released, in the log too, before the log's last line.
    ASSERT_NE(log.find(" CMU graphics cleanup"), std::string::npos);
    EXPECT_LT(log.find(" CMU graphics cleanup"), log.find(" Memory release"));
    EXPECT_LT(log.find(" Memory release"), log.find(" Done with Processing"));
    EXPECT_NE(log.find(" NO VIDEO SIGNAL on camera channel 3   (# 103)"), std::string::npos);
    EXPECT_NE(log.find(" Camera 3 had no video signal "), std::string::npos);
    EXPECT_TRUE(fs::exists(captured / "CameraTimeOffsets.txt"));

    auto merged = Files(archived, "FTPdetectinfo_000101000104_");
    ASSERT_EQ(merged.size(), 1u);
    std::vector<Track> tracks = Tracks(ReadAll(merged[0]));
    ASSERT_FALSE(tracks.empty());

    // The single frame shows the sky: a dark background with bright stars on it.
    kit::Image single = kit::ReadJpeg(windows + "/Single_Frame_or_Average_of_Video_Feed.jpg");
    ASSERT_EQ(single.Width(), 320);
    ASSERT_EQ(single.Height(), 240);
    std::vector<int> levels;
    for (int y = 0; y < single.Height(); ++y)
        for (int x = 0; x < single.Width(); ++x) levels.push_back(single.Pixel(x, y).green);
    std::sort(levels.begin(), levels.end());
    int median = levels[levels.size() / 2];
    EXPECT_GT(median, 10);
    EXPECT_LT(median, 80);
    EXPECT_GT(levels[levels.size() - 20], median + 40) << "no stars";

    // At the end it shows channel 1's average plane, halved: that of camera 101's last block,
    // away from the closing words.
    auto ff101 = Files(captured, "FF_000101_");
    ASSERT_FALSE(ff101.empty());
    FFcompressionState last;
    MTPcompression_UChar_MemReset(&last);
    ASSERT_EQ(MTPcompression_UChar_FileRead(ff101.back().c_str(), &last), 0);
    ASSERT_EQ(last.rows, 480);
    ASSERT_EQ(last.cols, 640);
    long compared = 0, off = 0;
    for (int y = 0; y < single.Height(); ++y) {
        if (y >= 50 && y < 130) continue;  // "Capture Completed", "FINISHING PROCESSING"
        for (int x = 0; x < single.Width(); ++x, ++compared) {
            int want = last.avepixel[2 * y * 640 + 2 * x];
            off += std::abs(single.Pixel(x, y).green - want) > 6 ? 1 : 0;
        }
    }
    MTPcompression_UChar_MemCleanup(&last);
    EXPECT_LT(off * 100, compared) << off << " of " << compared << " pixels differ from the average plane";

    // The latest detections show the detected files: each of the eight half-size tiles is the
    // maxpixel plane of one FF file (every other pixel of every other row), and one of them is a
    // file that holds a merged track.
    kit::Image mosaic = kit::ReadJpeg(windows + "/Latest_Detections.jpg");
    ASSERT_EQ(mosaic.Width(), 1280);
    ASSERT_EQ(mosaic.Height(), 480);
    const std::string mergedText = ReadAll(merged[0]);
    std::string tiles;
    bool shown = false;
    for (int tile = 0; tile < 8; ++tile) {
        const int x0 = (tile % 4) * 320, y0 = (tile / 4) * 240;
        std::string best;
        double bestDifference = 1e9;
        for (const fs::path& f : Files(captured, "FF_")) {
            FFcompressionState ff;
            MTPcompression_UChar_MemReset(&ff);
            if (MTPcompression_UChar_FileRead(f.c_str(), &ff) == 0 && ff.rows == 480 && ff.cols == 640) {
                double difference = 0.0;
                for (int y = 0; y < 240; ++y)
                    for (int x = 0; x < 320; ++x)
                        difference += std::abs(mosaic.Pixel(x0 + x, y0 + y).green - ff.maxpixel[2 * y * 640 + 2 * x]);
                difference /= 240.0 * 320.0;
                if (difference < bestDifference) {
                    bestDifference = difference;
                    best = f.filename().string();
                }
            }
            MTPcompression_UChar_MemCleanup(&ff);
        }
        // JPEG leaves a fraction of a level; another plane differs by its noise and stars (a
        // tile still grey by several levels).
        const bool matched = bestDifference < 1.5;
        shown = shown || (matched && mergedText.find(best) != std::string::npos);
        tiles += common::text::Format(" tile %d: %s (%.1f)", tile, matched ? best.c_str() : "no FF file", bestDifference);
    }
    EXPECT_TRUE(shown) << "no tile shows a file with a merged track:" << tiles;
}

TEST(Grab2255Run, CtrlPTwiceThroughAPipeEndsTheNightInOrder) {
    TestStation station("grab2255_ctrlp");
    ASSERT_TRUE(station.made) << station.problem;
    // Without DonglesConfig.txt the reader's defaults stand: NTSC, 256 frames per FF file.
    fs::remove(station.root / "bin" / "DonglesConfig.txt");
    // A night of an hour: only the two keys end it within the child's time limit.
    ChildRun run = station.Start({"0", "101", "102", "103", "104", "1", "1", station.Base()},
                                 {{"ORVI_SKY_METEOR_INTERVAL_S", "0"}}, "\x10\x10");
    ASSERT_FALSE(run.timedOut) << run.output;
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find(" Video channel 4 is size 640 x 480 and operates at 30 fps"), std::string::npos);
    EXPECT_NE(run.output.find(" Are you sure?  Enter CTRL-P again to verify stop capture"), std::string::npos);
    EXPECT_NE(run.output.find("\n Done with Processing \n"), std::string::npos);
    fs::path captured = OnlySession(station.root / "ORVI" / "CapturedFiles");
    ASSERT_FALSE(captured.empty());
    EXPECT_EQ(Files(captured, "FTPdetectinfo_000101000104_").size(), 1u);
}

// SIGTERM stops the night in order, as CTRL-P twice does: the last blocks, the merge, the archive
// and the time offsets, then an exit code of its own.
TEST(Grab2255Run, SigtermEndsTheNightInOrderWithItsOwnCode) {
    TestStation station("grab2255_sigterm");
    ASSERT_TRUE(station.made) << station.problem;
    auto start = std::chrono::steady_clock::now();
    ChildRun run = station.Start({"1", "101", "102", "103", "104", "1", "1", station.Base()},
                                 {{"ORVI_SKY_METEOR_INTERVAL_S", "0"}}, "", 60.0, SIGTERM, "CAPTURE STARTED");
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ASSERT_EQ(run.exitCode, 76) << run.output;
    EXPECT_LT(seconds, 50.0);
    EXPECT_NE(run.output.find(" SIGTERM received at "), std::string::npos) << run.output;
    EXPECT_NE(run.output.find(" ===> Capture ended early: stopped by a signal (exit code 76)"), std::string::npos);
    EXPECT_NE(run.output.find("\n Done with Processing \n"), std::string::npos);
    fs::path captured = OnlySession(station.root / "ORVI" / "CapturedFiles");
    fs::path archived = OnlySession(station.root / "ORVI" / "ArchivedFiles");
    ASSERT_FALSE(captured.empty());
    ASSERT_FALSE(archived.empty());
    EXPECT_EQ(Files(archived, "FTPdetectinfo_000101000104_").size(), 1u);
    EXPECT_TRUE(fs::exists(captured / "CameraTimeOffsets.txt"));
    EXPECT_TRUE(fs::exists(archived / "CaptureStats.log"));
    EXPECT_NE(ReadAll(captured / "CaptureStats.log").find(" SIGTERM received at "), std::string::npos);
    // No file is left cut short or half-named.
    for (const auto& entry : fs::directory_iterator(captured)) {
        std::string name = entry.path().filename().string();
        EXPECT_EQ(name.find(".tmp"), std::string::npos) << name;
        if (name.rfind("FF_", 0) == 0) {
            EXPECT_EQ(fs::file_size(entry.path()), 36u + 4u * 480u * 640u) << name;
        }
    }
}

// Detectors hung on one camera hold both slots, so most FF files never reach one; SIGTERM and
// then SIGINT while the night's end waits for them: the detectors are ended in order, the merge,
// archive and time offsets follow at once, the undetected files are counted on the console and in
// the capture log, and the code says a signal stopped the night.
TEST(Grab2255Run, StopSignalsWhileHungDetectorsHoldTheEndGoStraightToTheMerge) {
    TestStation station("grab2255_hung_stop", 16);
    ASSERT_TRUE(station.made) << station.problem;
    // The night (an hour planned) goes on until four FF files are written, however slowly a busy
    // machine makes them, then CTRL-P twice ends the capture.
    KeyPipe keys(station.root / "keys");
    ASSERT_TRUE(keys.Ready());
    auto options = TestStation::Options(
        {{"ORVI_SKY_METEOR_INTERVAL_S", "0"}, {"ORVI_SPOTTER_HANG", "1"}, {"ORVI_SPOTTER_FAULTMATCH", "FF_000102_"}}, "",
        600.0);
    options.input.reset();
    options.inputFile = keys.Path();
    test_support::Child child;
    ASSERT_TRUE(child.Start(station.Argv("grab2255", {"1", "101", "102", "103", "104", "2", "1", station.Base()}),
                            options));
    auto written = [&] {
        int count = 0;
        for (const fs::path& file : Files(station.Session(), "FF_")) count += file.extension() == ".bin";
        return count;
    };
    ASSERT_TRUE(test_support::WaitUntil([&] { return written() >= 4 || child.Wait(0.0).has_value(); }, 600.0))
        << child.OutputSoFar();
    ASSERT_TRUE(keys.Type("\x10\x10"));
    ASSERT_TRUE(test_support::WaitUntil(
        [&] { return child.OutputSoFar().find("Killing the compression/writing threads") != std::string::npos; }, 600.0))
        << child.OutputSoFar();
    const auto signalled = std::chrono::steady_clock::now();
    child.Signal(SIGTERM);
    ASSERT_TRUE(test_support::WaitUntil(
        [&] { return child.OutputSoFar().find(" ===> SIGTERM received: ") != std::string::npos; }, 600.0))
        << child.OutputSoFar();
    child.Signal(SIGINT);
    std::optional<ChildRun> run = child.Wait(600.0);
    ASSERT_TRUE(run);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - signalled).count();
    EXPECT_LT(seconds, 300.0) << "ended by the signal, not by the detectors' limit";
    EXPECT_EQ(run->exitCode, 76) << run->output;
    std::smatch count;
    ASSERT_TRUE(std::regex_search(run->output, count, std::regex("\n Undetected FF files = (\\d+)\n"))) << run->output;
    EXPECT_GT(std::stoi(count[1]), 0);
    fs::path captured = OnlySession(station.root / "ORVI" / "CapturedFiles");
    fs::path archived = OnlySession(station.root / "ORVI" / "ArchivedFiles");
    ASSERT_FALSE(captured.empty());
    EXPECT_NE(ReadAll(captured / "CaptureStats.log").find("\r\n Undetected FF files = " + count[1].str() + "\r\n"),
              std::string::npos);
    EXPECT_EQ(Files(archived, "FTPdetectinfo_000101000104_").size(), 1u);
    EXPECT_TRUE(fs::exists(archived / "CameraTimeOffsets.txt"));
    EXPECT_NE(run->output.find(" ===> Capture ended early: stopped by a signal (exit code 76)"), std::string::npos);
}

TEST(Grab2255Run, ADeadGrabberEndsTheNightAtTheWarmUpWithTheFrameTimeOut) {
    TestStation station("grab2255_dead");
    ASSERT_TRUE(station.made) << station.problem;
    // The device stops after 10 frames of each channel, before the 60-frame warm-up is over; a
    // fast clock makes the minute's time-out short.
    ChildRun run = station.Start({"0", "101", "102", "103", "104", "1", "1", station.Base()},
                                 {{"ORVI_S2255_SIM_STALL_AFTER", "10"}, {"ORVI_CLOCK_SPEED", "100"}});
    EXPECT_FALSE(run.timedOut) << run.output;
    EXPECT_EQ(run.exitCode, 71) << run.output;
    EXPECT_NE(run.output.find(" ====> Main: No frame grab complete semaphore on all four channels for 1 minute"),
              std::string::npos);
    fs::path captured = OnlySession(station.root / "ORVI" / "CapturedFiles");
    ASSERT_FALSE(captured.empty());
    std::string log = ReadAll(captured / "CaptureStats.log");
    EXPECT_NE(log.find(" channel check "), std::string::npos);
    ASSERT_NE(log.find("STOPPING CAPTURE"), std::string::npos);
    EXPECT_LT(log.find(" channel check "), log.find("STOPPING CAPTURE"));
    EXPECT_EQ(run.output.find("No frame from any channel"), std::string::npos);  // the program's words only
    EXPECT_TRUE(fs::exists(OnlySession(station.root / "ORVI" / "CapturedFiles") / "CameraTimeOffsets.txt"));
}

struct StartFailure {
    const char* what;
    std::map<std::string, std::string> env;
    int exitCode;
    const char* message;
    int interleave = 2;  // ReprocessParameters.txt's interleave flag
};

TEST(Grab2255Run, StartUpFailuresEndWithTheirCodes) {
    const StartFailure cases[] = {
        {"no device", {{"ORVI_S2255_SIM_DEVICES", "0"}}, 39,
         " ====> ERROR: No video digitizer device 2255 found on this computer"},
        {"device not opened", {{"ORVI_S2255_SIM_OPEN_FAILS", "1"}}, 39, "found but it could not be opened"},
        {"kit error while counting", {{"ORVI_S2255_SIM_DEVICES", "-3"}}, 39,
         " ====> ERROR: The 2255 kit failed to count the video digitizer devices (error -3)"},
        {"mode refused on channel 2", {{"ORVI_S2255_SIM_FAIL", "S2255_SetMode:2"}}, 42,
         " ====> ERROR: Unable to set up video channel 2 error code 3"},
        {"buffers refused on channel 4", {{"ORVI_S2255_SIM_FAIL", "S2255_RegBuffer:4"}}, 44,
         " ====> ERROR: Unable to set up video channel 4 error code 6"},
        {"no signal anywhere", {{"ORVI_S2255_SIM_NO_SIGNAL", "1,2,3,4"}}, 74, "No video signal on any channel"},
        {"no acquisition starts", {{"ORVI_S2255_SIM_FAIL", "S2255_StartAcquire"}}, 74,
         " ===> ERROR: Could not start continuous grab for channel 1"},
        {"interleave 1", {}, 1,
         " ERROR ==> The interleave flag in ReprocessParameters.txt must be 2\n"
         "           as this is the mode used by the Sensoray 2255 device\n\n",
         1},
    };
    TestStation station("grab2255_fail");
    ASSERT_TRUE(station.made) << station.problem;
    for (const StartFailure& c : cases) {
        std::string error;
        ASSERT_TRUE(station_maker::WriteReprocessParameters((station.root / "bin").string(), c.interleave, &error)) << error;
        ChildRun run = station.Start({"0", "101", "102", "103", "104", "1", "0.01", station.Base()}, c.env);
        EXPECT_EQ(run.exitCode, c.exitCode) << c.what << "\n" << run.output;
        EXPECT_NE(run.output.find(c.message), std::string::npos) << c.what << "\n" << run.output;
    }
}

// A sun elevation below -90 degrees and a base folder that does not exist are said as what they
// are, and the night that cannot start makes no folders.
TEST(Grab2255Run, ImpossibleElevationAndMissingBaseFolderAreRefusedBeforeAnyFolder) {
    TestStation station("grab2255_refused");
    ASSERT_TRUE(station.made) << station.problem;
    const std::string missing = station.Base() + "nowhere/";
    struct Case {
        const char* what;
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        {"elevation -100", {"0", "101", "102", "103", "104", "1", "-100", station.Base()},
         " ERROR ===> A sun elevation of -100 degrees does not exist"},
        {"missing base folder", {"0", "101", "102", "103", "104", "1", "0.01", missing},
         " ERROR ===> The base folder " + missing + " does not exist"},
    };
    for (const Case& c : cases) {
        ChildRun run = station.Start(c.args, {}, "", 30.0);
        EXPECT_EQ(run.exitCode, 1) << c.what << "\n" << run.output;
        EXPECT_NE(run.output.find(c.message), std::string::npos) << c.what << "\n" << run.output;
        EXPECT_EQ(run.output.find("Twilight"), std::string::npos) << c.what;
        EXPECT_FALSE(fs::exists(station.root / "ORVI" / "CapturedFiles")) << c.what;
        EXPECT_FALSE(fs::exists(missing)) << c.what;
    }
}

TEST(Grab2255Run, UnknownVideoFormatFailsChannelOne) {
    TestStation station("grab2255_format");
    ASSERT_TRUE(station.made) << station.problem;
    std::string config = ReadAll(station.root / "bin" / "DonglesConfig.txt");
    config = std::regex_replace(config, std::regex("PAL = 0"), "PAL = 2");
    std::ofstream(station.root / "bin" / "DonglesConfig.txt", std::ios::binary) << config;
    ChildRun run = station.Start({"0", "101", "102", "103", "104", "1", "0.01", station.Base()}, {});
    EXPECT_EQ(run.exitCode, 41) << run.output;
    EXPECT_NE(run.output.find(" ===> ERROR: videoFormat 2 not implemented in videoChannelSetup2255"), std::string::npos);
}

TEST(Grab2255Run, APromptWithNobodyToAnswerFailsAtOnce) {
    TestStation station("grab2255_prompt");
    ASSERT_TRUE(station.made) << station.problem;
    ChildRun run = station.Start({"0", "101", "102", "103", "104"}, {});
    EXPECT_EQ(run.exitCode, 79) << run.output;
    EXPECT_NE(run.output.find(" Enter the ORVI directory location (without \\ORVI): "), std::string::npos);
    EXPECT_NE(run.output.find("No answer for the ORVI directory location"), std::string::npos);
    EXPECT_FALSE(fs::exists(station.root / "ORVI" / "CapturedFiles"));
}

}  // namespace
}  // namespace grab2255_test
