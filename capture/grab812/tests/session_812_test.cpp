// Short nights of grab812 and grab812dec on the simulated board, in a station made by code,
// with the stand-in detector.
#include <gtest/gtest.h>

#include "capture/grab812/tests/station_812.h"
#include "common/ff/ff_file.h"
#include "common/text/text_lines.h"

using common::ff::FFcompressionState;
using common::ff::MTPcompression_UChar_FileRead;
using common::ff::MTPcompression_UChar_MemCleanup;
using common::ff::MTPcompression_UChar_MemReset;

using namespace grab812_test;

namespace {

// What a test reads of one FF file: the camera and first frame from its name, its 19-character
// time, and its rows and columns from its contents. Zeros remain where the name or the file cannot
// be read, so the checks on them then fail.
struct FFInfo {
    int camera = 0, rows = 0, cols = 0, first = 0;
    std::string time;  // date, time and milliseconds of the name
};

FFInfo Info(const fs::path& path) {
    FFInfo info;
    std::string name = path.filename().string();
    auto fields = common::ff::ParseFFName(name);
    if (!fields) return info;
    info.camera = fields->camera;
    info.first = fields->firstFrame;
    // In FF_000302_20261214_201501_000_0000512.bin the camera digits are characters 3 to 8. The
    // time starts at character 10: 20261214_201501_000.
    info.time = name.substr(10, 19);
    FFcompressionState state;
    MTPcompression_UChar_MemReset(&state);
    // Rows and columns are taken only when the file reads back. The state is cleaned up either
    // way.
    if (MTPcompression_UChar_FileRead(path.c_str(), &state) == 0) {
        info.rows = state.rows;
        info.cols = state.cols;
    }
    MTPcompression_UChar_MemCleanup(&state);
    return info;
}

}  // namespace

TEST(Grab812SessionTest, DecimatedBuildWritesTwinFilesAndTwoMergedFiles) {
    Station812 station;
    ASSERT_TRUE(station.made) << station.problem;
    test_support::ChildResult run = station.Run(true, station.Args(0.0015, 2, -1));
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find(" There are 1 Sensoray 812 boards in this computer"), std::string::npos);
    EXPECT_NE(run.output.find("\n Done with Processing \n"), std::string::npos);
    fs::path captured = station.Session();
    std::vector<std::string> ff = Names(captured, "FF_");
    ASSERT_FALSE(ff.empty()) << run.output;
    int full = 0, twins = 0;
    for (const std::string& name : ff) {
        FFInfo info = Info(captured / name);
        ASSERT_GE(info.camera, kFirst) << name;
        ASSERT_LE(info.camera, kFirst + 15) << name;
        // Cameras first to first + 7 are the full-resolution streams, and first + 8 to first + 15
        // are their decimated twins.
        if (info.camera < kFirst + 8) {
            ++full;
            EXPECT_EQ(info.rows, 240);
            EXPECT_EQ(info.cols, 352);
        } else {
            ++twins;
            // A quarter of the 240 by 352 frame on each axis.
            EXPECT_EQ(info.rows, 60);
            EXPECT_EQ(info.cols, 88);
            // The full-resolution twin: same time, same first frame, camera 8 lower.
            std::string twin = name;
            // The six camera digits after "FF_" are replaced and the rest of the name is kept. For
            // example, FF_000311_... becomes FF_000303_....
            twin.replace(3, 6, common::text::Format("%06d", info.camera - 8));
            EXPECT_TRUE(fs::exists(captured / twin)) << name;
        }
    }
    EXPECT_GT(full, 0);
    EXPECT_GT(twins, 0);
    // Without detection the subset files stay empty; both merged files are still made.
    std::vector<std::string> merged = Names(captured, "FTPdetectinfo_0003");
    ASSERT_EQ(merged.size(), 2u) << run.output;
    // 27 characters: "FTPdetectinfo_", the pass's first and last cameras in six digits each, and
    // "_".
    EXPECT_EQ(merged[0].substr(0, 27), "FTPdetectinfo_000301000308_");
    EXPECT_EQ(merged[1].substr(0, 27), "FTPdetectinfo_000309000316_");
    EXPECT_GE(test_support::FileLines(captured / "CameraTimeOffsets.txt").size(), 16u);
}

TEST(Grab812SessionTest, EightStreamBuildDetectsMergesAndArchives) {
    // Eight streams only, so every FF file must be full-resolution and come from cameras first to
    // first + 7.
    Station812 station(8, 32);
    ASSERT_TRUE(station.made) << station.problem;
    std::string truth = station.root.string() + "/truth.log";
    std::string calls = station.root.string() + "/detector_calls.txt";
    test_support::ChildResult run = station.Run(false, station.Args(0.0015, 1, 2),
                                                {{"ORVI_SKY_METEOR_INTERVAL_S", "1"},
                                                 {"ORVI_SKY_FIRST_METEOR_S", "0"},
                                                 {"ORVI_SKY_TRUTH_LOG", truth},
                                                 {"ORVI_IDLE_PRIORITY", "1"},  // as a station runs them
                                                 {"ORVI_SPOTTER_CALLLOG", calls}});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    // Every detector ran at idle priority, on an FF file and its slot's subset file.
    std::vector<std::string> detectorCalls = test_support::FileLines(calls);
    EXPECT_FALSE(detectorCalls.empty()) << run.output;
    for (const std::string& call : detectorCalls) {
        // Each detector call line must show nice 19, the idle scheduler and two arguments.
        EXPECT_NE(call.find(" nice=19 sched=idle args=2 "), std::string::npos) << call;
        EXPECT_NE(call.find("_Subset.txt"), std::string::npos) << call;
    }
    fs::path captured = station.Session(), archived = station.Session("ArchivedFiles");
    std::vector<std::string> ff = Names(captured, "FF_");
    std::vector<std::string> moved = Names(archived, "FF_");
    ff.insert(ff.end(), moved.begin(), moved.end());
    ASSERT_FALSE(ff.empty()) << run.output;
    for (const std::string& name : ff) {
        // An FF file is read where it now lies, in the session folder or moved to the archive.
        FFInfo info = Info((fs::exists(captured / name) ? captured : archived) / name);
        EXPECT_GE(info.camera, kFirst);
        EXPECT_LE(info.camera, kFirst + 7);
        EXPECT_EQ(info.rows, 240);
        EXPECT_EQ(info.cols, 352);
    }
    std::vector<std::string> merged = Names(archived, "FTPdetectinfo_000301000308_");
    ASSERT_EQ(merged.size(), 1u) << run.output;
    // Every FF file named in the merged file was moved into the archive.
    for (const std::string& line : test_support::FileLines(archived / merged[0]))
        if (line.rfind("FF_", 0) == 0) {
            // The FF name is the line's first 41 characters, as in
            // FF_000302_20261214_201501_000_0000512.bin.
            EXPECT_TRUE(fs::exists(archived / line.substr(0, 41))) << line;
        }
    EXPECT_NE(test_support::ReadAll(captured / "CaptureStats.log").find("Subset.txt Exists - Continuing Process"),
              std::string::npos);
    // The subset file is archived along with the merged file.
    EXPECT_TRUE(fs::exists(archived / "FTPdetectinfo_800001_Subset.txt"));
    EXPECT_GE(test_support::FileLines(archived / "CameraTimeOffsets.txt").size(), 8u);
}

TEST(Grab812SessionTest, CtrlPTwiceEndsInOrderAndNoDetectionProcessesEndsToo) {
    Station812 station(16, 16);
    ASSERT_TRUE(station.made) << station.problem;
    // P = 0 with files written: the night still ends (no remaining-detection loop).
    test_support::ChildResult run = station.Run(true, station.Args(1.0, 0, 0), {}, std::string("\x10\x10"), 90.0);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find(" Are you sure?  Enter CTRL-P again to verify stop capture"), std::string::npos);
    EXPECT_NE(run.output.find("CAPTURE HALTED"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("\n Done with Processing \n"), std::string::npos);
}
