// Short nights of grab812 and grab812dec on the simulated board, in a station made by code,
// with the stand-in detector.
#include <gtest/gtest.h>

#include "capture/grab812/tests/station_812.h"
#include "common/ff_file.h"
#include "common/text_lines.h"

using namespace grab812_test;

namespace {

struct FFInfo {
    int camera = 0, rows = 0, cols = 0, first = 0;
    std::string time;  // date, time and milliseconds of the name
};

FFInfo Info(const fs::path& path) {
    FFInfo info;
    std::string name = path.filename().string();
    auto fields = common::ParseFFName(name);
    if (!fields) return info;
    info.camera = fields->camera;
    info.first = fields->firstFrame;
    info.time = name.substr(10, 19);
    FFcompressionState state;
    MTPcompression_UChar_MemReset(&state);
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
    test_support::ChildResult run = station.Run(true, station.Args(0.0025, 2, 1));
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find(" There are 1 Sensoray 812 boards in this computer"), std::string::npos);
    EXPECT_NE(run.output.find("\n Done with Processing \n"), std::string::npos);
    fs::path captured = station.Session();
    std::vector<std::string> ff = station.Files(captured, "FF_");
    ASSERT_FALSE(ff.empty()) << run.output;
    int full = 0, twins = 0;
    for (const std::string& name : ff) {
        FFInfo info = Info(captured / name);
        ASSERT_GE(info.camera, kFirst) << name;
        ASSERT_LE(info.camera, kFirst + 15) << name;
        if (info.camera < kFirst + 8) {
            ++full;
            EXPECT_EQ(info.rows, 240);
            EXPECT_EQ(info.cols, 352);
        } else {
            ++twins;
            EXPECT_EQ(info.rows, 60);
            EXPECT_EQ(info.cols, 88);
            // The full-resolution twin: same time, same first frame, camera 8 lower.
            std::string twin = name;
            twin.replace(3, 6, common::Format("%06d", info.camera - 8));
            EXPECT_TRUE(fs::exists(captured / twin)) << name;
        }
    }
    EXPECT_GT(full, 0);
    EXPECT_GT(twins, 0);
    fs::path archived = station.Session("ArchivedFiles");
    std::vector<std::string> merged = station.Files(archived, "FTPdetectinfo_");
    EXPECT_EQ(merged.size(), 4u) << run.output;  // two subset files, two merged files
    EXPECT_TRUE(fs::exists(captured / "CameraTimeOffsets.txt"));
}
