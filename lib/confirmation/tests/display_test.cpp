// The confirmation windows drawn offscreen: the maximum-pixel image with its lines, points and
// field colours, the dial, and the replay stopped by a key.
#include <gtest/gtest.h>

#include <filesystem>

#include "lib/confirmation/display.h"
#include "lib/confirmation/ff_view.h"
#include "lib/confirmation/line_mask.h"
#include "platform/kit/window.h"
#include "tests/support/ff/ff_writer.h"
#include "tests/support/temp_folder.h"

using common::detections::FTPMeteorRecord;

namespace fs = std::filesystem;

namespace {

// One 480 x 640 FF file shared by every test here.
constexpr int kRows = 480, kCols = 640;

class DisplayTest : public testing::Test {
protected:
    void SetUp() override {
        const test_support::FFShape shape{kRows, kCols, 64, 101, 1, 0, 25.0};
        // Every pixel lies between 40 and 42 in every frame, except pixel (200, 100), which
        // reaches 220 in frame 10. That pixel's maximum is therefore 220, and its maximum frame is
        // 10.
        path_ = test_support::WriteFF(folder_.Folder(), shape, [](int n, std::vector<uint8_t>& frame) {
            for (size_t i = 0; i < frame.size(); ++i) frame[i] = static_cast<uint8_t>(40 + (i + n) % 3);
            if (n == 10) frame[100 * kCols + 200] = 220;
        });
        // Three segments in frames 9..11 at row 100, columns 199..201, so segment 1 lies on the
        // bright pixel.
        track_.segments = 3;
        track_.frameRate = 25.0;
        for (int k = 0; k < 3; ++k) {
            track_.frame[k] = 9 + k;
            track_.column[k] = 199 + k;
            track_.row[k] = 100;
        }
    }
    test_support::TempFolder folder_;
    std::string path_;
    FTPMeteorRecord track_;
};

}  // namespace

TEST_F(DisplayTest, LinesOnDrawDashedEdgesAndOffRestoresTheImage) {
    confirmation::Display display(confirmation::Program::Confirmation);
    confirmation::FFView ff;
    // renameBad true, with bounds of 0 so no size check is made.
    ASSERT_TRUE(ff.Load(path_, true, 0, 0));
    display.Create(kRows, kCols);
    const confirmation::TrackLineMask mask =
        confirmation::BuildTrackLineMask(0.0, 0.0, 100, 199, 100, 201, kRows, kCols);
    confirmation::ViewSettings view;
    kit::Window* window = kit::FindWindow(confirmation::kMaxPixelTitle);
    ASSERT_NE(window, nullptr);
    display.DrawMaxPixel(ff, mask, view, nullptr, track_);
    const kit::Image plain = window->Snapshot();
    // Without lines, the maximum-pixel window shows the bright pixel's value 220.
    EXPECT_EQ(plain.Pixel(200, 100), (kit::Colour{220, 220, 220}));
    view.lines = true;
    display.DrawMaxPixel(ff, mask, view, nullptr, track_);
    const kit::Image lined = window->Snapshot();
    // Edge pixels k = 0..3 black, 4..7 grey 80: rows 37.. at columns 300 and 342 alternate.
    EXPECT_EQ(lined.Pixel(300, 37), (kit::Colour{0, 0, 0}));
    EXPECT_EQ(lined.Pixel(300, 39), (kit::Colour{80, 80, 80}));
    EXPECT_EQ(lined.Pixel(342, 39), (kit::Colour{80, 80, 80}));
    // Row 36 lies one step above lo = 100 − 63.
    EXPECT_NE(lined.Pixel(300, 36), (kit::Colour{0, 0, 0}));  // above the edges' reach
    view.lines = false;
    display.DrawMaxPixel(ff, mask, view, nullptr, track_);
    const kit::Image restored = window->Snapshot();
    // Drawing again with lines off must reproduce the plain image pixel for pixel, so the drawing
    // starts from the plane as read, not from the edges drawn earlier.
    for (int y = 0; y < kRows; ++y)
        for (int x = 0; x < kCols; ++x) ASSERT_EQ(restored.Pixel(x, y), plain.Pixel(x, y)) << x << "," << y;
    // The plane read stays as it was.
    ff.RestoreMaxPixel();
    // After RestoreMaxPixel, the live plane matches pristine_ at an edge pixel.
    EXPECT_EQ(ff.MaxPixel()[37 * kCols + 300], ff.PristineMaxPixel()[37 * kCols + 300]);
}

TEST_F(DisplayTest, ReviewFieldsInRedAndCyanTrackPointsWhite) {
    confirmation::Display display(confirmation::Program::Review);
    confirmation::FFView ff;
    // renameBad false, so the file is first checked for validity.
    ASSERT_TRUE(ff.Load(path_, false, 0, 0));
    display.Create(kRows, kCols);
    const confirmation::TrackLineMask mask =
        confirmation::BuildTrackLineMask(0.0, 0.0, 100, 199, 100, 201, kRows, kCols);
    confirmation::ViewSettings view;
    view.points = true;
    display.DrawMaxPixel(ff, mask, view, nullptr, track_);
    const kit::Image image = kit::FindWindow(confirmation::kMaxPixelTitle)->Snapshot();
    // Even rows take red only, and odd rows take equal green and blue.
    const kit::Colour even = image.Pixel(50, 50), odd = image.Pixel(50, 51);
    EXPECT_GT(even.red, 30);
    EXPECT_EQ(even.green, 0);
    EXPECT_EQ(even.blue, 0);
    EXPECT_EQ(odd.red, 0);
    EXPECT_GT(odd.green, 30);
    EXPECT_EQ(odd.green, odd.blue);
    // Each track point is drawn pure white over its field colour.
    for (int k = 0; k < 3; ++k) EXPECT_EQ(image.Pixel(199 + k, 100), (kit::Colour{255, 255, 255}));
}

TEST_F(DisplayTest, DialWithoutPointersAndNoPointerAtTheCentrePoint) {
    confirmation::Display display(confirmation::Program::Confirmation);
    display.Create(kRows, kCols);
    display.ClearDial();
    // The dial is 320 wide with its centre at (160, 160).
    display.DrawPointer(0, 320.0, 320.0);  // no direction: nothing drawn
    kit::Window* dial = kit::FindWindow(confirmation::kRadiantsTitle);
    const kit::Image cleared = dial->Snapshot();
    // The corner takes the background grey 20; the centre and the ring out to 100 pixels are
    // black.
    EXPECT_EQ(cleared.Pixel(2, 2), (kit::Colour{20, 20, 20}));
    EXPECT_EQ(cleared.Pixel(160, 160), (kit::Colour{0, 0, 0}));
    EXPECT_EQ(cleared.Pixel(160 + 100, 160), (kit::Colour{0, 0, 0}));
    // The pointer runs from (320, 320) to (640, 320), so it points right and reaches 153 pixels,
    // but not 155.
    display.DrawPointer(1, 640.0, 320.0);  // straight right, in shower colour 1 (red)
    const kit::Image pointed = dial->Snapshot();
    EXPECT_EQ(pointed.Pixel(160 + 100, 160), (kit::Colour{255, 0, 0}));
    EXPECT_EQ(pointed.Pixel(160 + 153, 160), (kit::Colour{255, 0, 0}));
    EXPECT_EQ(pointed.Pixel(160 + 155, 160), (kit::Colour{0, 0, 0}));
}

TEST_F(DisplayTest, ReplayShowsEachSegmentsFrameAndAKeyStopsIt) {
    confirmation::Display display(confirmation::Program::Confirmation);
    confirmation::FFView ff;
    ASSERT_TRUE(ff.Load(path_, true, 0, 0));
    display.Create(kRows, kCols);
    const confirmation::TrackLineMask mask =
        confirmation::BuildTrackLineMask(0.0, 0.0, 100, 199, 100, 201, kRows, kCols);
    kit::Window* playback = kit::FindWindow(confirmation::kPlaybackTitle);
    // Segment 1 is frame 10, where the dot is at its maximum.
    int calls = 0;
    std::vector<kit::Colour> dot;
    // The callback is polled during the replay. Its first call records nothing, and the second and
    // third each record the dot. The third call returns true, which stops the replay.
    const bool whole = display.Replay(ff, track_, 2461388.5, mask, confirmation::IdentityContrast(), [&] {
        if (calls > 0) dot.push_back(playback->GetColor(200, 100));
        return ++calls > 2;  // a key after two frames
    });
    // Stopped by the key, so the replay reports that it did not run to the end.
    EXPECT_FALSE(whole);
    ASSERT_EQ(dot.size(), 2u);
    EXPECT_LT(dot[0].red, 100);        // frame 9: the average image
    EXPECT_EQ(dot[1].red, 220);        // frame 10: the maximum where it occurred
    // The band edges are dashed in every frame: 0 then 64.
    EXPECT_EQ(playback->GetColor(300, 37), (kit::Colour{0, 0, 0}));
    EXPECT_EQ(playback->GetColor(300, 39), (kit::Colour{64, 64, 64}));
    // A segment outside the file's frames shows the average image.
    std::vector<uint8_t> frame;
    // Frame 500 is beyond framesPerBlock, so BuildFrame returns the average plane.
    ff.BuildFrame(500, frame);
    EXPECT_EQ(frame[100 * kCols + 200], ff.State().avepixel[100 * kCols + 200]);
}
