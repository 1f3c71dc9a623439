// The M key: an MP4 movie through the real ffmpeg, and a run that goes on when the encoder dies.
#include <gtest/gtest.h>

#include "confirmation/trackvet/outputs.h"
#include "confirmation/trackvet/tests/night_fixture.h"

using common::detections::FTPMeteorRecord;

namespace fs = std::filesystem;
using nightfixture::Night;
using nightfixture::ReadFile;
using nightfixture::Records;

namespace {

// Runs ffprobe on the movie's first video stream, counting its decoded frames, and returns the
// plain key=value lines it wrote to a ".probe" file beside the movie; a nonzero exit fails the
// test, but the file is still read.
std::string Probe(const std::string& movie, const std::string& entries) {
    const std::string out = movie + ".probe";
    const std::string command = "ffprobe -v error -count_frames -select_streams v:0 -show_entries stream=" +
                                entries + " -of default=noprint_wrappers=1 '" + movie + "' > '" + out + "'";
    EXPECT_EQ(std::system(command.c_str()), 0);  // the test's own fixed paths, no outside text
    return ReadFile(out);
}

}  // namespace

TEST(TrackvetMovie, NameFromTheFirstSegmentFrame) {
    FTPMeteorRecord t;
    t.camera = 101;
    t.year = 2026;
    t.month = 12;
    t.day = 14;
    t.hour = 3;
    t.minute = 30;
    t.second = 5;
    t.millisecond = 250;
    t.segments = 1;
    t.frame[0] = 123.5;
    EXPECT_EQ(trackvet::MovieName(t), "MOVIE_FF_000101_20261214_033005_250_frame0123p50.mp4");
    t.frame[0] = 7.0;
    EXPECT_EQ(trackvet::MovieName(t), "MOVIE_FF_000101_20261214_033005_250_frame0007p00.mp4");
    EXPECT_EQ(trackvet::SnapshotName("FF_000101_20261214_033005_250_0000000.bin", "A/\x01"),
              "SNAP_FF_000101_20261214_033005_250_0000000_A__.jpg");
}

// A 7-segment track from frame 20 at 29.97 fps: the encoder is asked for the rate rounded to 30,
// and the movie must hold one frame per segment.
TEST(TrackvetMovie, RealEncoderOneFramePerSegmentAtTheRoundedRate) {
    Night night;
    double ra, dec;
    night.WriteCalendar(ra, dec);
    const std::string cal = night.WriteCal(101);
    FTPMeteorRecord t = night.PlainTrack(101, 0, cal, 7, 20.0);
    t.frameRate = 29.97;
    night.WriteFF(t.ffName, 101, {t}, nightfixture::kRows, nightfixture::kCols, 29.97);
    const std::string detections = night.WriteDetections({t});
    const nightfixture::RunResult run =
        night.Run("trackvet", {detections}, "key M\nkey m\nkey ENTER\nwait 100\n");
    ASSERT_EQ(run.exitCode, 0) << run.output;
    // PlainTrack at second 0 leaves the milliseconds at 0, so the name reads 033000_000 with frame
    // 20 as 0020p00.
    const std::string name = "MOVIE_FF_000101_20261214_033000_000_frame0020p00.mp4";
    EXPECT_NE(run.output.find(" Peforming MP4 movie generation\n    MP4 filename: " + name), std::string::npos);
    EXPECT_NE(run.output.find("-s 640x480 -r 30 -i -"), std::string::npos) << run.output;
    // 460800 is 480 x 640 x 1.5 bytes for one frame.
    EXPECT_NE(run.output.find("Allocating memory for 460800 bytes    480 x 640"), std::string::npos);
    // Frames are counted from 0, so the seventh segment is "frame 6".
    EXPECT_NE(run.output.find("    MP4 pipe writing frame 6\n"), std::string::npos);
    EXPECT_NE(run.output.find("MP4 movie " + name + " generated"), std::string::npos);
    const std::string movie = night.Confirmed() + "Movies/" + name;
    ASSERT_TRUE(fs::exists(movie));
    const std::string probe = Probe(movie, "codec_name,width,height,r_frame_rate,nb_read_frames");
    EXPECT_NE(probe.find("codec_name=h264"), std::string::npos) << probe;
    EXPECT_NE(probe.find("width=640"), std::string::npos) << probe;
    EXPECT_NE(probe.find("height=480"), std::string::npos) << probe;
    EXPECT_NE(probe.find("r_frame_rate=30/1"), std::string::npos) << probe;
    EXPECT_NE(probe.find("nb_read_frames=7"), std::string::npos) << probe;
    // Making the movie does not keep the accepted track out of the confirmed file.
    EXPECT_EQ(Records(ReadFile(night.Confirmed() + "FTPdetectinfo_0101_2026_12_14.txt")).size(), 1u);
}

TEST(TrackvetMovie, AnEncoderThatDiesIsReportedAndTheRunGoesOn) {
    Night night;
    double ra, dec;
    night.WriteCalendar(ra, dec);
    const std::string cal = night.WriteCal(101);
    std::vector<FTPMeteorRecord> tracks;
    for (int k = 0; k < 2; ++k) {
        // Two 40-segment tracks, in FF files 10 seconds apart.
        tracks.push_back(night.PlainTrack(101, 10 * k, cal, 40, 10.0));
        night.WriteFF(tracks.back().ffName, 101, {tracks.back()});
    }
    // A stand-in "ffmpeg" in the station folder, found before the real one, that ends at once.
    const std::string standIn = night.Station() + "ffmpeg";
    nightfixture::WriteFile(standIn, "#!/bin/sh\nexit 3\n");
    // owner_all makes the script executable, so it runs in place of the encoder and exits with 3
    // at once.
    fs::permissions(standIn, fs::perms::owner_all);
    const std::string detections = night.WriteDetections(tracks);
    const nightfixture::RunResult run =
        night.Run("trackvet", {detections}, "key M\nkey ENTER\nkey ENTER\nwait 100\n");
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("NOT generated"), std::string::npos) << run.output;
    // "NOT generated\n" holds "generated\n" 4 characters in, so equality means no success line
    // comes before the failure report.
    EXPECT_EQ(run.output.find("generated\n"), run.output.find("NOT generated\n") + 4);
    // Both tracks are still confirmed after the encoder dies.
    EXPECT_EQ(Records(ReadFile(night.Confirmed() + "FTPdetectinfo_0101_2026_12_14.txt")).size(), 2u);
}
