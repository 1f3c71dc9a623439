// clipreel: the contrast stretch and frame placement as tables, and the program run as a child
// on a night of FF files (the simulated sky's and the library's), its movies read back by
// ffprobe and decoded by ffmpeg to the frames the test builds itself.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "common/ff/ff_compression.h"
#include "common/ff/ff_file.h"
#include "common/detections/ftp_detectinfo.h"
#include "common/text/text_lines.h"
#include "common/image/text_stamp.h"
#include "platform/grabbers/sky/sky_ff_file.h"
#include "base/program_lookup.h"
#include "tests/support/ff/ff_writer.h"
#include "tests/support/child.h"
#include "tests/support/files.h"
#include "tests/support/temp_folder.h"
#include "tools/clipreel/meteor_parts.h"
#include "tools/clipreel/movie_frame.h"

using common::detections::CloseFTPMeteorFile;
using common::detections::CreateFTPMeteorFile;
using common::detections::FTPMeteorRecord;
using common::detections::SetRecordTime;
using common::detections::WriteFTPMeteorRecord;
using common::ff::FFcompressionState;
using common::ff::MTPcompression_UChar_FileRead;
using common::ff::MTPcompression_UChar_MemCleanup;
using common::ff::MTPcompression_UChar_MemReset;

using common::image::ImageTextSmallFont;

namespace {

namespace fs = std::filesystem;
using common::text::Format;

// The stretch as the table says, written out plainly.
std::array<int, 256> ExpectedStretch(const std::vector<uint8_t>& frame) {
    std::array<double, 256> h;
    h.fill(1.0);
    for (uint8_t v : frame) h[v] += 1.0;
    std::array<double, 256> c{};
    c[3] = std::log10(h[3]);
    for (int k = 4; k < 256; ++k) c[k] = c[k - 1] + std::log10(h[k]);
    std::array<int, 256> t{};
    t[0] = 2;
    t[1] = 4;
    t[2] = 6;
    // c is a sum of logs of counts of at least 1, so it is never negative; the exact test against
    // 0 here agrees with the library's "> 0".
    for (int k = 3; k < 256; ++k) t[k] = c[255] == 0.0 ? 8 : static_cast<int>(242.0 / c[255] * c[k] + 8.0);
    return t;
}

TEST(ClipreelStretch, MapsLowValuesFixedAndTheRestByTheLogHistogram) {
    struct Case {
        const char* what;
        std::vector<uint8_t> frame;
        std::vector<std::pair<int, int>> entries;  // value -> stretched, where the table says it plainly
    };
    std::vector<uint8_t> ramp(256);
    for (int k = 0; k < 256; ++k) ramp[k] = static_cast<uint8_t>(k);
    // With only value 1 present, every h[k] for k >= 3 is 1 and every c is 0. For the ramp, h is 2
    // everywhere, so c[k] = (k - 2) log10 2 and c[255] = 253 log10 2; 3 maps to trunc(242/253 + 8)
    // = 8 and 255 to 250.
    const std::vector<Case> cases = {
        {"values 0..2 only (no c[255]): k >= 3 to 8", std::vector<uint8_t>(100, 1), {{0, 2}, {1, 4}, {2, 6}, {3, 8}, {255, 8}}},
        {"a black frame", std::vector<uint8_t>(64, 0), {{0, 2}, {3, 8}, {200, 8}}},
        {"one value 100", std::vector<uint8_t>(99, 100), {{3, 8}, {99, 8}, {100, 250}, {255, 250}}},
        {"every value once", ramp, {{0, 2}, {3, 8}, {255, 250}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::array<uint8_t, 256> table = clipreel::StretchTable(c.frame.data(), c.frame.size());
        const std::array<int, 256> expected = ExpectedStretch(c.frame);
        // Every entry is checked against the plain version, and the listed entries pin down known
        // values.
        for (int k = 0; k < 256; ++k) EXPECT_EQ(table[k], expected[k]) << k;
        for (const auto& [value, stretched] : c.entries) EXPECT_EQ(table[value], stretched) << value;
    }
}

TEST(ClipreelFrame, PlacesFramesAtTheTopLeftAndCropsLargerOnes) {
    struct Case {
        int rows, cols;
    };
    // The sizes cover a smaller frame, a frame exactly as wide as the movie, a frame larger in
    // both directions that is cropped, and a quarter-size frame.
    for (const Case c : std::vector<Case>{{480, 640}, {480, 720}, {576, 768}, {240, 320}}) {
        SCOPED_TRACE(Format("%d x %d", c.cols, c.rows));
        // The pattern's values run from 1 to 200 and are never 0, so a copied pixel cannot pass
        // for the black fill.
        std::vector<uint8_t> frame(static_cast<size_t>(c.rows) * c.cols);
        for (int r = 0; r < c.rows; ++r)
            for (int q = 0; q < c.cols; ++q) frame[static_cast<size_t>(r) * c.cols + q] = static_cast<uint8_t>(1 + (r + q) % 200);
        std::vector<uint8_t> movie;
        clipreel::PlaceInMovieFrame(frame, c.rows, c.cols, movie);
        ASSERT_EQ(movie.size(), 720u * 480u);
        for (int r = 0; r < 480; ++r)
            for (int q = 0; q < 720; ++q) {
                const uint8_t want = r < c.rows && q < c.cols ? frame[static_cast<size_t>(r) * c.cols + q] : 0;
                ASSERT_EQ(movie[static_cast<size_t>(r) * 720 + q], want) << r << "," << q;
            }
    }
}

TEST(ClipreelFrame, RebuildsAFrameFromTheMeanAndItsMaxima) {
    // The four pixels have their maxima in frames 3, 4, 3 and 0.
    const std::vector<uint8_t> ave{10, 11, 12, 13}, max{90, 91, 92, 93}, when{3, 4, 3, 0};
    struct Case {
        long j;
        std::vector<uint8_t> frame;
    };
    // j = 3 takes the maxima of pixels 0 and 2, and j = 0 that of pixel 3. j = -1 and j = 8 fall
    // outside the 8 frames, and no pixel peaks in frame 5, so those three give the mean plane.
    for (const Case& c : std::vector<Case>{{3, {90, 11, 92, 13}}, {0, {10, 11, 12, 93}}, {-1, {10, 11, 12, 13}},
                                          {8, {10, 11, 12, 13}}, {5, {10, 11, 12, 13}}}) {
        std::vector<uint8_t> frame;
        clipreel::RebuildFrame(ave.data(), max.data(), when.data(), 2, 2, 8, c.j, frame);
        EXPECT_EQ(frame, c.frame) << c.j;
    }
}

TEST(ClipreelCameras, InOrderOfFirstAppearanceAndNoMoreThanTheLimit) {
    clipreel::FTPMeteorPartInfo info;
    // Cameras 7 and 3 repeat, so the first appearances are 7, 3, 9, 11, 12.
    for (int camera : {7, 3, 7, 9, 3, 11, 12}) {
        clipreel::MeteorPart part;
        part.camera = camera;
        info.tracks.push_back(part);
    }
    EXPECT_EQ(clipreel::UniqueCameras(info, 1000), (std::vector<int32_t>{7, 3, 9, 11, 12}));
    // Past the limit further cameras are passed over (with a message), the first ones kept.
    EXPECT_EQ(clipreel::UniqueCameras(info, 3), (std::vector<int32_t>{7, 3, 9}));
    clipreel::FTPMeteorPartInfo many;
    // With 1002 cameras and a limit of 1000, cameras 1 to 1000 are kept in order.
    for (int camera = 1; camera <= 1002; ++camera) {
        clipreel::MeteorPart part;
        part.camera = camera;
        many.tracks.push_back(part);
    }
    const std::vector<int32_t> cameras = clipreel::UniqueCameras(many, 1000);
    ASSERT_EQ(cameras.size(), 1000u);
    EXPECT_EQ(cameras.back(), 1000);
}

// ---------------------------------------------------------------------------------------------
// The program on a night.

constexpr int64_t kStartMs = 1797219000000LL;  // 2026-12-14 03:30:00 UT
// At 25 fps each frame is 40 ms, which ExpectedFrames uses for its stamps.
constexpr double kRate = 25.0;

struct Track {
    std::string ffName;
    int camera;
    double first, last;  // segment frames
};

// The record gets three segments at the first, middle and last frame, and clipreel shows frames
// from the first through the last.
FTPMeteorRecord Record(const Track& t, int number) {
    FTPMeteorRecord r;
    r.ffName = t.ffName;
    r.calName = "CAL_000001_20261214_030000_000.txt";
    const std::optional<common::ff::FFNameFields> f = common::ff::ParseFFName(t.ffName, true);
    r.camera = t.camera;
    // The name must parse, because *f is dereferenced; this holds even for the track whose file
    // does not exist.
    SetRecordTime(r, *f);
    r.meteorNumber = number;
    r.frameRate = kRate;
    r.segments = 3;
    const double frames[3] = {t.first, (t.first + t.last) / 2.0, t.last};
    for (int k = 0; k < 3; ++k) {
        r.frame[k] = frames[k];
        r.column[k] = 100 + k;
        r.row[k] = 100 + k;
        r.intensity[k] = 100;
    }
    return r;
}

// An FF file of 16 frames through the library: a gradient sky with a dot moving one pixel a frame
// (or black), renamed to `name`.
void WriteLibraryFF(const std::string& folder, const std::string& name, int camera, int rows, int cols, bool black) {
    test_support::FFShape shape{rows, cols, 16, camera, 1, 0, kRate};
    test_support::WriteFF(
        folder, shape,
        [&](int n, std::vector<uint8_t>& frame) {
            for (int r = 0; r < rows; ++r)
                for (int c = 0; c < cols; ++c)
                    frame[static_cast<size_t>(r) * cols + c] =
                        black ? 0 : static_cast<uint8_t>(20 + (r + 2 * c + 3 * n) % 50);
            // The dot's column 700+n stays within the movie's 720 columns, so cropping the
            // 800-column frame keeps it in view.
            if (!black) frame[static_cast<size_t>(50 + n) * cols + 700 + n] = 250;
        },
        name);
}

// The frames the movie must hold for a track, built the test's own way.
void ExpectedFrames(const std::string& folder, const Track& t, std::vector<std::vector<uint8_t>>& frames) {
    // The test reads the FF file through the library on its own, apart from clipreel's FFRecord.
    FFcompressionState state;
    MTPcompression_UChar_MemReset(&state);
    ASSERT_EQ(MTPcompression_UChar_FileRead((folder + t.ffName).c_str(), &state), 0);
    const std::optional<common::ff::FFNameFields> f = common::ff::ParseFFName(t.ffName, true);
    const size_t n = static_cast<size_t>(state.rows) * state.cols;
    // Truncating the segment frames here matches clipreel, so the two give the same number of
    // frames.
    for (long j = static_cast<long>(t.first); j <= static_cast<long>(t.last); ++j) {
        std::vector<uint8_t> frame(state.avepixel, state.avepixel + n);
        for (size_t p = 0; p < n; ++p)
            if (j >= 0 && j < state.framesPerBlock && state.maxframe[p] == j) frame[p] = state.maxpixel[p];
        const std::array<int, 256> table = ExpectedStretch(frame);
        std::vector<uint8_t> movie(720 * 480, 0);
        for (int r = 0; r < std::min(state.rows, 480); ++r)
            for (int c = 0; c < std::min(state.cols, 720); ++c)
                movie[static_cast<size_t>(r) * 720 + c] = static_cast<uint8_t>(table[frame[static_cast<size_t>(r) * state.cols + c]]);
        // The FF files start on a whole second: frame j is j x 40 ms in.
        const long ms = f->millisecond + j * 40;
        const std::string stamp = Format("%06d  %04d-%02d-%02d  %02d:%02d:%02ld.%03ld", t.camera, f->year, f->month,
                                         f->day, f->hour, f->minute, f->second + ms / 1000, ms % 1000);
        // The stamp uses the same row, column and value as clipreel (row 470 is kMovieRows - 10).
        ImageTextSmallFont(stamp, 470, 20, movie.data(), 480, 720, 200);
        frames.push_back(movie);
    }
    MTPcompression_UChar_MemCleanup(&state);
}

test_support::ChildResult RunClipreel(const std::string& workingFolder, const std::vector<std::string>& args) {
    std::vector<std::string> argv{test_support::SuiteProgram("clipreel")};
    argv.insert(argv.end(), args.begin(), args.end());
    test_support::ChildOptions options;
    options.workingFolder = workingFolder;
    options.env["ORVI_FATAL_PAUSE_SCALE"] = "0";
    options.env["ORVI_CLOCK_SPEED"] = "1000";
    // Qt's offscreen platform lets any Qt window run without a display.
    options.env["QT_QPA_PLATFORM"] = "offscreen";
    return test_support::RunChild(argv, options);
}

// ffmpeg or ffprobe, found on PATH.
std::string Tool(const std::string& name) { return os::FindProgram(name, "").value_or(name); }

// The movie decoded by ffmpeg into grey frames (blue, green and red must agree).
std::vector<std::vector<uint8_t>> Decode(const std::string& movie, const std::string& rawPath) {
    const test_support::ChildResult run = test_support::RunChild(
        {Tool("ffmpeg"), "-v", "error", "-y", "-i", movie, "-f", "rawvideo", "-pix_fmt", "bgr24", rawPath});
    EXPECT_EQ(run.exitCode, 0) << run.output;
    const std::string raw = test_support::ReadAll(rawPath);
    const size_t frameBytes = 720 * 480 * 3;
    EXPECT_EQ(raw.size() % frameBytes, 0u);
    std::vector<std::vector<uint8_t>> frames;
    for (size_t at = 0; at + frameBytes <= raw.size(); at += frameBytes) {
        std::vector<uint8_t> grey(720 * 480);
        for (size_t p = 0; p < grey.size(); ++p) {
            const uint8_t b = static_cast<uint8_t>(raw[at + 3 * p]), g = static_cast<uint8_t>(raw[at + 3 * p + 1]),
                          r = static_cast<uint8_t>(raw[at + 3 * p + 2]);
            EXPECT_TRUE(b == g && g == r) << p;
            grey[p] = b;
        }
        frames.push_back(grey);
    }
    return frames;
}

std::string Probe(const std::string& movie) {
    // -count_frames makes ffprobe decode the stream to fill nb_read_frames. nw=1 prints bare
    // key=value lines, so the four entries come out one after another as the tests search for
    // them.
    return test_support::RunChild({Tool("ffprobe"), "-v", "error", "-select_streams", "v:0", "-count_frames", "-show_entries",
                                   "stream=width,height,r_frame_rate,nb_read_frames", "-of", "default=nw=1", movie})
        .output;
}

class ClipreelNight : public testing::Test {
protected:
    void SetUp() override {
        ff_ = root_.Folder() + "ff/";
        fs::create_directories(ff_);
        grabbers::sky::SkyConfig sky;
        sky.cameras = {1};
        sky.frameRate = kRate;
        sky.meteorIntervalSeconds = 0.0;
        std::string error;
        // Camera 1: two sky blocks (640 x 480), the later one listed first in the file.
        for (int64_t offset : {0, 20000}) {
            const std::string path = grabbers::sky::RenderSkyFFfile(sky, 0, kStartMs + offset, ff_, &error);
            ASSERT_FALSE(path.empty()) << error;
            skyNames_.push_back(fs::path(path).filename().string());
        }
        // Camera 7 in the older 37-character form, 800 x 500 (cropped), and a black block.
        WriteLibraryFF(ff_, "FF007_20261214_033005_000_0000000.bin", 7, 500, 800, false);
        WriteLibraryFF(ff_, "FF007_20261214_033010_000_0000000.bin", 7, 480, 640, true);
        // By date, camera 1 shows track 2 (first frame 100.4, about 4.0 s in) before track 0 (30.2
        // frames into the block 20 s later). Camera 7 shows track 1 at 5 s, then track 4 at 10 s.
        // Track 3 has no file and is skipped.
        tracks_ = {
            {skyNames_[1], 1, 30.2, 33.7},
            {"FF007_20261214_033005_000_0000000.bin", 7, 2.0, 6.5},
            {skyNames_[0], 1, 100.4, 112.9},
            {"FF_000001_20261214_033010_000_0000000.bin", 1, 5.0, 9.0},  // no such file
            {"FF007_20261214_033010_000_0000000.bin", 7, 1.0, 2.0},
        };
        std::vector<FTPMeteorRecord> records;
        for (size_t k = 0; k < tracks_.size(); ++k) records.push_back(Record(tracks_[k], static_cast<int>(k + 1)));
        detections_ = ff_ + "FTPdetectinfo_0001_2026_12_14.txt";
        ASSERT_TRUE(CreateFTPMeteorFile(4, detections_, ff_, root_.Folder() + "Cal/"));
        for (const FTPMeteorRecord& r : records) ASSERT_TRUE(WriteFTPMeteorRecord(4, r));
        // Five records go in, so the header count the program reports is 5.
        ASSERT_TRUE(CloseFTPMeteorFile(4, static_cast<int32_t>(records.size())));
    }

    test_support::TempFolder root_;
    std::string ff_, detections_;
    std::vector<std::string> skyNames_;
    std::vector<Track> tracks_;
};

TEST_F(ClipreelNight, MakesOneMovieACameraWithItsTracksInTimeOrder) {
    const test_support::ChildResult run = RunClipreel(root_.Folder(), {"1", detections_});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("  Meteor Station Camera Clip Reel   2.30 \n"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find(" Reading 5 tracks from the FTPdetectinfo file\n"), std::string::npos);
    EXPECT_NE(run.output.find(" Number of unique cameras = 2\n"), std::string::npos);
    // Only the 800 x 500 block is larger than the movie, and the message is printed once per run.
    EXPECT_EQ(test_support::CountOf(run.output, "cropped"), 1) << run.output;
    EXPECT_NE(run.output.find(" Processing File = FF007_20261214_033005_000_0000000.bin \n"), std::string::npos);
    EXPECT_EQ(run.output.find("FF_000001_20261214_033010"), std::string::npos) << "the missing file is dropped quietly";
    EXPECT_NE(run.output.find("\n Done with processing \n"), std::string::npos);

    struct Movie {
        std::string name;
        std::vector<size_t> tracks;  // in the order the movie must show them
    };
    // Each movie's track order is the date order worked out above, not the order of the file.
    for (const Movie& m : std::vector<Movie>{{"CAM_000001_Meteors_20261214.avi", {2, 0}},
                                             {"CAM_000007_Meteors_20261214.avi", {1, 4}}}) {
        SCOPED_TRACE(m.name);
        std::vector<std::vector<uint8_t>> expected;
        for (size_t k : m.tracks) ExpectedFrames(ff_, tracks_[k], expected);
        const std::string probe = Probe(ff_ + m.name);
        // The movie is played at 10 frames per second, whatever the FF rate.
        EXPECT_NE(probe.find("width=720\nheight=480\nr_frame_rate=10/1\n"), std::string::npos) << probe;
        EXPECT_NE(probe.find(Format("nb_read_frames=%zu", expected.size())), std::string::npos) << probe;
        const std::vector<std::vector<uint8_t>> decoded = Decode(ff_ + m.name, root_.Folder() + "frames.raw");
        ASSERT_EQ(decoded.size(), expected.size());
        for (size_t k = 0; k < expected.size(); ++k) EXPECT_TRUE(decoded[k] == expected[k]) << "frame " << k;
    }
    // The 100.4 .. 112.9 track gives 13 frames, the 30.2 .. 33.7 one 4: 17 in camera 1's movie.
    EXPECT_NE(Probe(ff_ + "CAM_000001_Meteors_20261214.avi").find("nb_read_frames=17"), std::string::npos);
    // Right of a 640-column frame the movie is black (but for the stamp rows).
    const std::vector<std::vector<uint8_t>> camera7 = Decode(ff_ + "CAM_000007_Meteors_20261214.avi", root_.Folder() + "f7.raw");
    // Track 1 gives frames 2 to 6, which is 5, and track 4 gives frames 1 to 2, which is 2. The
    // last frame, [6], comes from the black 640-column block.
    ASSERT_EQ(camera7.size(), 5u + 2u);
    // Rows from 460 down hold the stamp, so only the rows above it are checked.
    for (int r = 0; r < 460; ++r)
        for (int c = 640; c < 720; ++c) ASSERT_EQ(camera7[6][static_cast<size_t>(r) * 720 + c], 0) << r << "," << c;
}

// Format 0 builds every frame but opens no writer, so no CAM_ file appears under any extension.
TEST_F(ClipreelNight, FormatZeroRendersButWritesNothing) {
    const test_support::ChildResult run = RunClipreel(root_.Folder(), {"0", detections_});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find(" Processing File = " + skyNames_[0]), std::string::npos);
    for (const auto& entry : fs::directory_iterator(ff_)) {
        const std::string name = entry.path().filename().string();
        EXPECT_TRUE(name.rfind("CAM_", 0) != 0) << name;
    }
}

TEST_F(ClipreelNight, AMovieThatCannotBeWrittenIsNamedAndTheOthersFinish) {
    // A folder in the way of camera 1's movie.
    fs::create_directories(ff_ + "CAM_000001_Meteors_20261214.avi");
    // Any format other than 0 writes AVI, including 2.
    const test_support::ChildResult run = RunClipreel(root_.Folder(), {"2", detections_});
    EXPECT_EQ(run.exitCode, 3) << run.output;
    EXPECT_NE(run.output.find("Movie " + ff_ + "CAM_000001_Meteors_20261214.avi could not be written"), std::string::npos)
        << run.output;
    // Camera 7 still gets all its 7 frames after camera 1's failure.
    EXPECT_NE(Probe(ff_ + "CAM_000007_Meteors_20261214.avi").find("nb_read_frames=7"), std::string::npos);
}

TEST(ClipreelQuestions, WithNobodyToAnswerEndAtOnce) {
    test_support::TempFolder root;
    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    // No arguments leaves the format question unanswered, and "1" alone leaves the dialog
    // unanswered. The last two cases give a missing file and a folder.
    for (const Case& c : std::vector<Case>{{{}, "No answer to \"Enter the movie format desired: 1 = AVI '\""},
                                           {{"1"}, "Did not get a FTPdetectinfo pathname from user"},
                                           {{"1", root.Folder() + "FTPdetectinfo_none.txt"}, " Cannot open FTP detection log file "},
                                           // A folder is no detection file.
                                           {{"1", root.Folder() + "FTPdetectinfo_folder.txt"},
                                            " Cannot open FTP detection log file " + root.Folder() + "FTPdetectinfo_folder.txt"}}) {
        // The folder is made on every pass, and making it again once it exists changes nothing.
        fs::create_directories(root.Folder() + "FTPdetectinfo_folder.txt");
        const test_support::ChildResult run = RunClipreel(root.Folder(), c.args);
        EXPECT_EQ(run.exitCode, 1) << run.output;
        EXPECT_NE(run.output.find(c.message), std::string::npos) << run.output;
        // Each case must end before the closing message is printed.
        EXPECT_EQ(run.output.find("Done with processing"), std::string::npos) << run.output;
    }
}

}  // namespace
