// The single-frame window during the capture: the selected channel's halved average plane and
// its current FF name, one step per frame, then on to the next channel with signal.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lib/capture/channel_pictures.h"
#include "capture/grab2255/single_frame_schedule.h"
#include "capture/grab2255/windows_2255.h"
#include "platform/kit/image.h"
#include "platform/kit/window.h"

namespace grab2255 {
namespace {

// Tests SingleFrameSchedule and Windows2255 together over a four-channel ChannelPictures: planes
// and FF names are published for some channels, the schedule is stepped one Frame call at a time,
// and the single-frame window's snapshots are compared pixel by pixel with a picture rebuilt
// through the same kit calls. The first test traces the 1024-frame cycle per channel: halving at
// frame 1000, loading at 1005, the picture at 1010, the name by 1015, then the next channel whose
// signal test passes. The second checks that a channel without a plane of the frame size leaves
// the live frame showing.
constexpr int kRows = 96, kCols = 128;

// Each pixel is 20 + (3r + seed·c) % 180, so it stays within 20..199; e.g. seed 1 at (1, 2) gives
// 25. Seeds 1 and 5 give different planes for channels 0 and 2.
std::vector<uint8_t> Pattern(int seed) {
    std::vector<uint8_t> plane(kRows * kCols);
    for (int r = 0; r < kRows; ++r)
        for (int c = 0; c < kCols; ++c) plane[r * kCols + c] = static_cast<uint8_t>(20 + (r * 3 + c * seed) % 180);
    return plane;
}

// What the window must show: the plane halved (pixel (2r, 2c)) and, when given, the name in the
// capture's pen and font at (20, 10).
kit::Image Expected(const std::vector<uint8_t>& plane, const std::string& name) {
    // 48 x 64 = 3072 bytes for the 96 x 128 frame.
    std::vector<uint8_t> half(kRows / 2 * kCols / 2);
    for (int r = 0; r < kRows / 2; ++r)
        for (int c = 0; c < kCols / 2; ++c) half[r * (kCols / 2) + c] = plane[2 * r * kCols + 2 * c];
    kit::Image image;
    image.FillFromGrey(half.data(), kCols / 2, kRows / 2);
    kit::Window window(kCols / 2, kRows / 2, 0, 0);
    window.DrawImage(image, 0, 0);
    if (!name.empty()) {
        // The gold pen of width 2 and 16-point font are what FirstDisplay leaves set on the
        // single-frame window.
        window.SetPen({218, 165, 32}, 2);
        window.SetFont(16, "ARIEL");
        window.DrawString(20, 10, name);
    }
    return window.Snapshot();
}

int Differences(const kit::Image& a, const kit::Image& b) {
    // A size mismatch gives -1, so an expected 0 fails rather than reading past the smaller image.
    if (a.Width() != b.Width() || a.Height() != b.Height()) return -1;
    int n = 0;
    for (int y = 0; y < a.Height(); ++y)
        for (int x = 0; x < a.Width(); ++x) n += a.Pixel(x, y) == b.Pixel(x, y) ? 0 : 1;
    return n;
}

TEST(SingleFrameSchedule, ShowsTheHalvedAverageAndTheFFNameOneStepPerFrameThenTheNextChannel) {
    capture::ChannelPictures pictures;
    pictures.Setup(4);
    const std::vector<uint8_t> plane0 = Pattern(1), plane2 = Pattern(5);
    const std::string name0 = "FF_000101_20261214_031500_123_0000256.bin";
    const std::string name2 = "FF_000103_20261214_031512_456_0000512.bin";
    pictures.PublishAverage(0, plane0.data(), kRows, kCols);
    pictures.PublishName(0, name0);
    pictures.PublishAverage(2, plane2.data(), kRows, kCols);
    pictures.PublishName(2, name2);

    Windows2255 windows(kRows, kCols);
    // An all-7 live frame, so any picture not yet replaced reads (7, 7, 7).
    const std::vector<uint8_t> live(kRows * kCols, 7);
    windows.FirstDisplay(live.data());
    const kit::Window& single = *windows.SingleWindow();
    // Only channel 1 fails the signal test, so the selection goes 0, 2, 3, then back to 0.
    SingleFrameSchedule schedule(4, [](int c) { return c != 1; });  // channel 1 has no signal

    for (int i = 0; i < 1000; ++i) schedule.Frame(&pictures, &windows);
    const kit::Image before = single.Snapshot();
    // Halving (1000) and loading (1005) draw nothing; the picture appears at 1010.
    for (int i = 1000; i < 1010; ++i) {
        schedule.Frame(&pictures, &windows);
        // The streamed index tells which frame drew too early.
        ASSERT_EQ(Differences(single.Snapshot(), before), 0) << "frame " << i;
    }
    // The call with index 1010, the 1011th, draws the halved picture without its name.
    schedule.Frame(&pictures, &windows);
    EXPECT_EQ(Differences(single.Snapshot(), Expected(plane0, "")), 0);
    for (int i = 1011; i < 1016; ++i) schedule.Frame(&pictures, &windows);
    const kit::Image named = single.Snapshot();
    EXPECT_EQ(Differences(named, Expected(plane0, name0)), 0);
    // More than 50 differing pixels shows that the name was actually drawn.
    EXPECT_GT(Differences(named, Expected(plane0, "")), 50) << "no name written";

    EXPECT_EQ(schedule.Selected(), 0);
    for (int i = 1016; i < 1024; ++i) schedule.Frame(&pictures, &windows);
    EXPECT_EQ(schedule.Selected(), 2);  // channel 1 has no signal

    // Each channel's count restarts at 0, so 1016 frames bring channel 2's picture and name.
    for (int i = 0; i < 1016; ++i) schedule.Frame(&pictures, &windows);
    EXPECT_EQ(Differences(single.Snapshot(), Expected(plane2, name2)), 0);
    for (int i = 1016; i < 1024; ++i) schedule.Frame(&pictures, &windows);
    EXPECT_EQ(schedule.Selected(), 3);
    // Channel 3 has nothing published, and after its 1024 frames the selection wraps to 0.
    for (int i = 0; i < 1024; ++i) schedule.Frame(&pictures, &windows);
    EXPECT_EQ(schedule.Selected(), 0);
    // Three full cycles (channels 0, 2 and 3) of 1024 frames each: 3072.
    EXPECT_EQ(schedule.FramesShown(), 3 * 1024);
}

TEST(SingleFrameSchedule, AChannelWithoutAPlaneOfTheFrameSizeLeavesThePictureAlone) {
    capture::ChannelPictures pictures;
    pictures.Setup(4);
    std::vector<uint8_t> small(10 * 10, 99);
    // A 10 x 10 plane, not 96 x 128, so HalveSingle must refuse it.
    pictures.PublishAverage(0, small.data(), 10, 10);
    Windows2255 windows(kRows, kCols);
    const std::vector<uint8_t> live(kRows * kCols, 7);
    windows.FirstDisplay(live.data());
    EXPECT_FALSE(windows.HalveSingle(pictures, 0));
    EXPECT_FALSE(windows.HalveSingle(pictures, 1));  // nothing published
    EXPECT_FALSE(windows.HalveSingle(pictures, 9));  // no such channel
    const kit::Image before = windows.SingleWindow()->Snapshot();
    SingleFrameSchedule schedule(4, [](int) { return true; });
    // 1012 frames pass the halving, loading and showing steps of channel 0's cycle.
    for (int i = 0; i < 1012; ++i) schedule.Frame(&pictures, &windows);
    const kit::Image after = windows.SingleWindow()->Snapshot();
    // (50, 40) lies inside the 64 x 48 window and still holds the live frame's grey.
    EXPECT_EQ(after.Pixel(50, 40), before.Pixel(50, 40));
    EXPECT_EQ(after.Pixel(50, 40), (kit::Colour{7, 7, 7}));
}

}  // namespace
}  // namespace grab2255
