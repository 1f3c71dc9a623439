// The own lines and files of grab812dec and grab812 over short nights on the simulated board: the
// decimated streams' FF headers, the camera files' frame rate, the dropped frames of the channels
// with signal, the video status read after the warm-up, and the maxpixel in the selected view.
#include <gtest/gtest.h>

#include <algorithm>

#include "capture/grab812/tests/station_812.h"
#include "common/ff/ff_file.h"
#include "common/text/text_lines.h"
#include "platform/kit/image.h"

using common::ff::FFcompressionState;
using common::ff::MTPcompression_UChar_FileRead;
using common::ff::MTPcompression_UChar_MemCleanup;
using common::ff::MTPcompression_UChar_MemReset;

using namespace grab812_test;
using capture_test::CountOf;
using capture_test::DroppedLineChannels;
using capture_test::ExpectLines;
using capture_test::FFHeader;

namespace {

// The lines of the board's journal that name the call, by their index in the journal.
std::vector<size_t> CallsOf(const std::vector<std::string>& journal, const std::string& call) {
    std::vector<size_t> at;
    for (size_t i = 0; i < journal.size(); ++i)
        if (journal[i].find(call + "(") != std::string::npos) at.push_back(i);
    return at;
}

// The median of the bytes.
int Median(std::vector<uint8_t> bytes) {
    if (bytes.empty()) return -1;
    std::nth_element(bytes.begin(), bytes.begin() + static_cast<long>(bytes.size() / 2), bytes.end());
    return bytes[bytes.size() / 2];
}

}  // namespace

// Sixteen streams, channels 0 and 5 without a camera, camera files at 29.97 frames per second
// (the CAL files say 30), room for 190 FF files on the disk.
TEST(Grab812SessionTest, DecimatedNightSaysItsLinesAndItsFilesCarryDecimationAndTheCameraFilesRate) {
    Station812 station(16, 32, 1, 1.61, 29.97);
    ASSERT_TRUE(station.made) << station.problem;
    const std::string journal = (station.root / "journal.txt").string();
    const int64_t perFile = (68LL * (352 * 240 + 9)) / 32;
    test_support::ChildResult run =
        station.Run(true, station.Args(0.0015, 1, 1),
                    {{"ORVI_S812_SIM_NO_SIGNAL", "0,5"},
                     {"ORVI_S812_SIM_JOURNAL", journal},
                     {"ORVI_FREE_DISK_BYTES", std::to_string(200000000 + 190 * perFile + perFile / 2)},
                     {"ORVI_SKY_METEOR_INTERVAL_S", "1"},
                     {"ORVI_SKY_FIRST_METEOR_S", "0"},
                     {"ORVI_SKY_TRUTH_LOG", (station.root / "SkyTruth.txt").string()}});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const std::string& o = run.output;
    const fs::path captured = station.Session();
    const std::string log = test_support::ReadAll(captured / "CaptureStats.log");

    ExpectLines(o, log, {
        {"\n Setting up and allocating memory for each channel's frame buffers\n\n", true},
        {" Memory allocated for mosaic_ptr in Main \n\n", true},
        {" WARNING: Disk space is nearly full with space for only 190 FF files\n", true},
        {" ====> ERROR: NO VIDEO SIGNAL for channel 0  (# 301)\n", true},
        {" ====> Video signal on for channel 1  (# 302)\n", true},
        {"\n Capture duration = ", true},
        {"\n Number of FF files generated = ", true},
        {"FF detection done for  FF_", true},
    });
    EXPECT_LT(o.find("\n Number of FF files generated = "), o.find("\n Wrapping up compression/writing thread"));
    EXPECT_EQ(o.find("\n CAPTURE STARTED \n"), std::string::npos);
    EXPECT_EQ(log.find(" Finishing Detection Processing"), std::string::npos);
    EXPECT_EQ(log.find(" Camera 1 Number of dropped frames"), std::string::npos);
    // Dropped frames: the full-resolution channels with signal, each once.
    EXPECT_EQ(DroppedLineChannels(o), (std::vector<int>{1, 2, 3, 4, 6, 7})) << o;
    EXPECT_EQ(DroppedLineChannels(log), (std::vector<int>{1, 2, 3, 4, 6, 7}));

    // The timing summaries: the eight full-resolution cameras in their own layout.
    for (const char* name : {"CaptureTimesBlock.log", "CaptureTimesF2F.log"}) {
        EXPECT_NE(test_support::ReadAll(captured / name)
                      .find("                          Camera # =      301       302       303       304       305"
                            "       306       307       308\r\n"
                            "                                      -------   -------   -------   -------   -------"
                            "   -------   -------   -------\r\n"),
                  std::string::npos)
            << name;
    }

    // Decimated streams say 4 in their headers, full-resolution ones 1; all the camera files' rate.
    std::vector<std::string> ff = Names(captured, "FF_");
    ASSERT_FALSE(ff.empty());
    int decimated = 0;
    for (const std::string& name : ff) {
        std::array<int32_t, 9> header = FFHeader(captured / name);
        const bool twin = header[5] >= kFirst + 8;
        decimated += twin ? 1 : 0;
        EXPECT_EQ(header[6], twin ? 4 : 1) << name;
        EXPECT_EQ(header[8], 29970) << name;
        FFcompressionState state;
        MTPcompression_UChar_MemReset(&state);
        EXPECT_EQ(MTPcompression_UChar_FileRead((captured / name).c_str(), &state), 0) << name;
        MTPcompression_UChar_MemCleanup(&state);
    }
    EXPECT_GT(decimated, 0);

    // The video status was read once before the streams started and again after the warm-up.
    std::vector<std::string> calls = test_support::FileLines(journal);
    std::vector<size_t> status = CallsOf(calls, "S812_GetVidStatus"), started = CallsOf(calls, "S812_StartCallback"),
                        registered = CallsOf(calls, "S812_RegisterCallback");
    ASSERT_EQ(status.size(), 16u);
    ASSERT_FALSE(started.empty());
    ASSERT_FALSE(registered.empty());
    EXPECT_LT(status[7], registered.front());
    EXPECT_GT(status[8], started.back());
}

// Eight streams with a noisy sky. The video status is read only after the warm-up, and the
// selected view shows the maxpixel plane of a finished block, brighter than its mean.
TEST(Grab812SessionTest, EightStreamNightReadsTheVideoAfterTheWarmUpAndShowsTheMaxpixel) {
    Station812 station(8, 16);
    ASSERT_TRUE(station.made) << station.problem;
    const std::string journal = (station.root / "journal.txt").string();
    const fs::path windows = station.root / "windows";
    fs::create_directories(windows);
    test_support::ChildResult run = station.Run(false, station.Args(0.003, 0, -1),
                                                {{"ORVI_S812_SIM_JOURNAL", journal},
                                                 {"ORVI_SKY_NOISE", "20"},
                                                 {"ORVI_KIT_SAVE_DIR", windows.string()}});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const std::string& o = run.output;

    std::vector<std::string> calls = test_support::FileLines(journal);
    std::vector<size_t> status = CallsOf(calls, "S812_GetVidStatus"), started = CallsOf(calls, "S812_StartCallback");
    ASSERT_EQ(status.size(), 8u);
    ASSERT_EQ(started.size(), 8u);
    EXPECT_GT(status.front(), started.back());
    EXPECT_LT(o.find(" ====> Started continuous capture callback for Sensoray 812 channel 7\n"),
              o.find(" ====> Video signal on for channel 0  (# 301)\n"));
    EXPECT_EQ(CountOf(o, " ====> Video signal on for channel "), 8);
    EXPECT_EQ(DroppedLineChannels(o), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7})) << o;

    // The view's lower quarter (below the caption and the closing words) against the planes of
    // a block of the night.
    kit::Image view = kit::ReadJpeg(windows / "Video_Camera_Selected.jpg");
    ASSERT_EQ(view.Width(), 352);
    ASSERT_EQ(view.Height(), 240);
    std::vector<uint8_t> lower;
    for (int r = 180; r < 240; ++r)
        for (int c = 0; c < 352; ++c) lower.push_back(view.Pixel(c, r).green);
    const fs::path captured = station.Session();
    std::vector<std::string> ff = Names(captured, "FF_");
    ASSERT_FALSE(ff.empty());
    FFcompressionState state;
    MTPcompression_UChar_MemReset(&state);
    ASSERT_EQ(MTPcompression_UChar_FileRead((captured / ff.back()).c_str(), &state), 0);
    const size_t pixels = static_cast<size_t>(state.rows) * static_cast<size_t>(state.cols);
    const int maxpixel = Median(std::vector<uint8_t>(state.maxpixel, state.maxpixel + pixels));
    const int mean = Median(std::vector<uint8_t>(state.avepixel, state.avepixel + pixels));
    MTPcompression_UChar_MemCleanup(&state);
    const int shown = Median(lower);
    EXPECT_GT(maxpixel - mean, 15) << "the noise should part the planes";
    EXPECT_LT(std::abs(shown - maxpixel), std::abs(shown - mean))
        << "shown " << shown << ", maxpixel " << maxpixel << ", mean " << mean;
}
