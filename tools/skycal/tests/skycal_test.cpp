// skycal: one CAL file per camera of a simulated device, and the arguments it refuses.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "common/cal/cal_file.h"
#include "tests/support/temp_folder.h"
#include "tools/skycal/skycal_run.h"

using common::cal::CALrecord;

namespace fs = std::filesystem;

namespace {

// Makes a PAL run for two cameras at a chosen site into an empty temporary folder, then parses
// every file found there as CAL text. The folder must hold exactly those two files. A colcen of
// 352 is half the PAL width, and the latitude of 45.5 shows that --site reached the file.
TEST(SkyCal, WritesOneFilePerCameraAndRefusesBadArguments) {
    test_support::TempFolder folder;
    fs::path dir = folder.Path();
    EXPECT_EQ(skycal::RunSkyCal({"--pal", "--site", "45.5", "-8.25", "0.3", dir.string(), "201", "202"}), 0);
    int files = 0;
    for (const auto& e : fs::directory_iterator(dir)) {
        std::ifstream in(e.path(), std::ios::binary);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        CALrecord cal;
        common::cal::CALcameraParameters camera;
        ASSERT_EQ(common::cal::ParseCALtext(text, cal, camera, nullptr), common::cal::CALparseStatus::Ok);
        EXPECT_TRUE(cal.camera == 201 || cal.camera == 202);
        EXPECT_DOUBLE_EQ(cal.colcen, 352.0);
        EXPECT_DOUBLE_EQ(cal.frameRate, 25.0);
        EXPECT_DOUBLE_EQ(cal.latitudeDeg, 45.5);
        ++files;
    }
    EXPECT_EQ(files, 2);
    // Each of these is refused with code 2: a folder with no camera, a non-numeric --site value, a
    // non-numeric camera, and an empty folder with or without --pal. A folder that does not exist
    // passes parsing and fails at writing, which gives 3.
    EXPECT_EQ(skycal::RunSkyCal({dir.string()}), 2);
    EXPECT_EQ(skycal::RunSkyCal({"--site", "x", "1", "2", dir.string(), "1"}), 2);
    EXPECT_EQ(skycal::RunSkyCal({dir.string(), "camera"}), 2);
    EXPECT_EQ(skycal::RunSkyCal({(dir / "missing").string(), "1"}), 3);
    EXPECT_EQ(skycal::RunSkyCal({"", "1"}), 2) << "an empty folder argument is a usage error";
    EXPECT_EQ(skycal::RunSkyCal({"--pal", "", "1"}), 2);
}

}  // namespace
