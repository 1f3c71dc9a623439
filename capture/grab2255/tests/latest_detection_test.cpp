// The latest-detections reader: the maxpixel plane of a sound file, and a bad file left alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "capture/grab2255/latest_detection.h"
#include "tests/support/ff/ff_writer.h"
#include "tests/support/temp_folder.h"

namespace grab2255 {
namespace {

namespace fs = std::filesystem;

// A written FF file of 8 x 12 pixels with a bright pixel at (row 3, col 5).
std::string WriteFF(const fs::path& folder) {
    test_support::FFShape shape;
    shape.rows = 8;
    shape.cols = 12;
    shape.interleave = 2;
    shape.rate = 30.0;
    return test_support::WriteFF(folder.string() + "/", shape, [](int f, std::vector<uint8_t>& frame) {
        std::fill(frame.begin(), frame.end(), 30);
        frame[3 * 12 + 5] = f == 4 ? 200 : 30;
    });
}

TEST(LatestDetection, ReadsTheMaxpixelPlaneAndLeavesBadFilesWhereTheyAre) {
    test_support::TempFolder temp;
    fs::path folder = temp.Path();
    std::string path = WriteFF(folder);
    LatestDetection latest;
    ASSERT_TRUE(latest.Read(path, 8, 12));
    EXPECT_EQ(latest.Maxpixel()[3 * 12 + 5], 200);
    EXPECT_LT(latest.Maxpixel()[0], 40);
    const uint8_t* plane = latest.Maxpixel();
    ASSERT_TRUE(latest.Read(path, 8, 12));
    EXPECT_EQ(latest.Maxpixel(), plane);  // the same buffer, not a new one per file

    EXPECT_FALSE(latest.Read(path, 480, 640));  // another frame size

    fs::resize_file(path, fs::file_size(path) - 10);
    EXPECT_FALSE(latest.Read(path, 8, 12));
    EXPECT_TRUE(fs::exists(path));  // not renamed to .bad: the archive may still want it
    EXPECT_FALSE(latest.Read((folder / "FF_000101_20261214_000000_000_0000000.bin").string(), 8, 12));
}

}  // namespace
}  // namespace grab2255
