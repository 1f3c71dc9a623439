// The sky of a track: a damaged CAL file counts as none and never ends the program.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "common/detections/ftp_detectinfo.h"
#include "lib/confirmation/display.h"
#include "lib/confirmation/track_sky.h"
#include "tests/support/temp_folder.h"

using common::detections::FTPMeteorRecord;

namespace fs = std::filesystem;

// The CAL file breaks off after its first line, so the read fails. SkyForTrack must report it,
// leave a default record and set both magnitudes to 9.9 rather than end the program.
TEST(TrackSky, ADamagedCalFileCountsAsNoneWithWhatIsWrong) {
    const test_support::TempFolder temp;
    const fs::path& folder = temp.Path();
    const std::string name = "CAL_000101_20240101_000000_000.txt";
    // Cut short after its first value.
    std::ofstream(folder / name, std::ios::binary) << " Camera number            = 101\r\n";
    auto track = std::make_unique<FTPMeteorRecord>();
    track->calName = name;
    track->segments = 1;
    track->intensity[0] = 100;
    confirmation::Display display(confirmation::Program::Confirmation);
    confirmation::TrackSky sky;
    // A camera set beforehand shows that the failed read leaves a fresh record behind, not a
    // partly filled one.
    sky.cal->camera = 7;
    // Console output is captured so that the damage line can be searched for.
    testing::internal::CaptureStdout();
    // No showers and a count of 0 are enough, since a failed CAL read returns before any
    // association.
    confirmation::SkyForTrack(*track, 2460311.5, folder.string() + "/", nullptr, 0, display, sky);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_FALSE(sky.calFound);
    EXPECT_EQ(sky.cal->camera, 0) << "a fresh record";
    EXPECT_EQ(track->peakMagnitude1, 9.9);
    EXPECT_EQ(track->peakMagnitude2, 9.9);
    EXPECT_NE(out.find(" Damaged CAL file: Calibration file " + (folder / name).string() +
                       " is damaged: the text ends before the calibration date line"),
              std::string::npos)
        << out;
}
