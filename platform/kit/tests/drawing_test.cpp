/*
 * Checks that kit::Window drawing calls land in the window's own image by reading pixels back
 * through GetColor, Snapshot and StoreImage. Most checks first paint an area one colour, then
 * count pixels of a colour not yet used, so each count sees only the latest call. The last test
 * points ORVI_KIT_SAVE_DIR at a temporary folder, lets windows go out of scope, and reads the JPEG
 * files they leave there with ReadJpeg.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstdint>
#include <filesystem>
#include <vector>

#include "platform/kit/image.h"
#include "platform/kit/window.h"
#include "tests/support/temp_folder.h"

namespace {

const kit::Colour kBlack{0, 0, 0}, kWhite{255, 255, 255}, kRed{255, 0, 0}, kGreen{0, 255, 0},
    kBlue{30, 144, 255}, kGold{218, 165, 32};

// Counts over the half-open box [x1,x2) by [y1,y2); for example, 0,0,120,90 covers all 10800
// pixels of the first window.
int CountColour(const kit::Window& w, kit::Colour colour, int x1, int y1, int x2, int y2) {
    int count = 0;
    for (int y = y1; y < y2; ++y)
        for (int x = x1; x < x2; ++x) count += w.GetColor(x, y) == colour;
    return count;
}

TEST(KitDrawing, ShapesPixelsAndImagesLandInTheWindowImage) {
    kit::Window w(120, 90, 10, 20);
    w.ChangeTitle("Kit Drawing");
    EXPECT_EQ(w.GetColor(0, 0), kWhite);  // a new window starts white
    EXPECT_EQ(kit::FindWindow("Kit Drawing"), &w);

    w.SetBrush(kBlack);
    w.DrawRectangle(0, 0, 120, 90);
    EXPECT_EQ(CountColour(w, kBlack, 0, 0, 120, 90), 120 * 90);

    w.SetPen(kRed, 1);
    w.DrawLine(10, 10, 30, 10);
    // x runs from 10 to 30 inclusive, which gives 21 pixels.
    EXPECT_EQ(CountColour(w, kRed, 0, 0, 120, 90), 21);  // both ends included
    EXPECT_EQ(w.GetColor(10, 10), kRed);
    EXPECT_EQ(w.GetColor(30, 10), kRed);

    w.SetPen(kGold, 1);
    w.DrawPixel(2, 3);
    w.DrawPixel(500, 500);  // outside: ignored
    EXPECT_EQ(w.GetColor(2, 3), kGold);

    // Filled rectangle covers x1..x2-1 by y1..y2-1; a frame draws only the border.
    w.SetBrush(kGreen);
    w.DrawRectangle(40, 30, 44, 33);
    // The box covers x 40..43 and y 30..32, which gives 4 by 3 pixels.
    EXPECT_EQ(CountColour(w, kGreen, 0, 0, 120, 90), 4 * 3);
    w.SetPen(kBlue, 1);
    w.DrawRectangle(60, 5, 70, 15, kit::DrawStyle::Frame);
    EXPECT_EQ(w.GetColor(60, 5), kBlue);
    EXPECT_EQ(w.GetColor(65, 10), kBlack);

    // Circles: filled in the brush, outlined in the pen, both about the centre.
    w.SetBrush(kRed);
    w.DrawCircle(90, 60, 5, kit::DrawStyle::Filled);
    EXPECT_EQ(w.GetColor(90, 60), kRed);
    // With radius 5, x = 94 is 4 from the centre and inside; x = 97 is 7 away and outside.
    EXPECT_EQ(w.GetColor(94, 60), kRed);
    EXPECT_EQ(w.GetColor(97, 60), kBlack);
    w.SetPen(kGreen, 1);
    w.DrawCircle(90, 60, 12, kit::DrawStyle::Frame);
    EXPECT_EQ(w.GetColor(90, 60), kRed);
    // The box spans x 76..104 and y 46..74, enough to hold the radius-12 ring (78..102) with some
    // margin.
    int ring = CountColour(w, kGreen, 76, 46, 105, 75);
    EXPECT_GT(ring, 50);  // about 2 pi 12 pixels
    EXPECT_LT(ring, 110);
    EXPECT_EQ(w.GetColor(90, 60 - 12), kGreen);

    // An 8-bit image shows as grey, at its size or scaled.
    std::vector<uint8_t> grey = {0, 50, 100, 150, 200, 250};
    kit::Image small = kit::Image::FromGrey(grey.data(), 3, 2);
    w.DrawImage(small, 5, 70);
    // At (5,70), pixel (6,70) is source column 1, row 0 (value 50); (7,71) is column 2, row 1, the
    // last byte (250).
    EXPECT_EQ(w.GetColor(6, 70), (kit::Colour{50, 50, 50}));
    EXPECT_EQ(w.GetColor(7, 71), (kit::Colour{250, 250, 250}));
    // Scaled from 3 by 2 to 6 by 4, each source pixel becomes 2 by 2: (25,73) maps to source
    // (2,1), 250, and (22,70) to source (1,0), 50.
    w.DrawImage(small, 20, 70, 6, 4);
    EXPECT_EQ(w.GetColor(25, 73), (kit::Colour{250, 250, 250}));
    EXPECT_EQ(w.GetColor(22, 70), (kit::Colour{50, 50, 50}));

    // StoreImage takes an area back; what lies outside the window reads black.
    kit::Image area;
    // The area covers x 115..124, but the window is only 120 wide, so column 9 (x = 124) lies
    // outside it.
    w.StoreImage(area, 115, 60, 10, 5);
    EXPECT_EQ(area.Width(), 10);
    EXPECT_EQ(area.Format(), kit::PixelFormat::Rgb32);
    EXPECT_EQ(area.Pixel(9, 0), kBlack);
    kit::Image whole = w.Snapshot();
    EXPECT_EQ(whole.Pixel(90, 60), kRed);
    EXPECT_EQ(whole.Pixel(2, 3), kGold);
}

TEST(KitDrawing, TextIsDrawnInThePenBelowItsTopLeftCorner) {
    kit::Window w(300, 80, 0, 0);
    w.SetBrush(kBlack);
    w.DrawRectangle(0, 0, 300, 80);
    w.SetPen(kBlue, 10);
    w.SetFont(28, "ARIEL");
    w.DrawString(20, 20, "Capture\n");
    int inked = CountColour(w, kBlue, 20, 20, 300, 60);
    EXPECT_GT(inked, 150);
    // Equal counts for the region from the corner and for the whole window mean no ink lies above
    // or to the left of (20,20).
    EXPECT_EQ(inked, CountColour(w, kBlue, 0, 0, 300, 80));  // nothing above or left of the corner
    EXPECT_EQ(CountColour(w, kBlue, 0, 0, 300, 20), 0);

    // Monospace legend font: every character takes the same width.
    w.SetBrush(kBlack);
    w.DrawRectangle(0, 0, 300, 80);
    w.SetPen(kGreen);
    w.SetFont(10, "LUCIDA CONSOLE");
    w.DrawString(10, 10, "iiii");
    int narrowRight = 0;
    for (int x = 0; x < 300; ++x)
        if (CountColour(w, kGreen, x, 0, x + 1, 80) > 0) narrowRight = x;
    // The brush is still black, so this clears the strip before the wide string is measured.
    w.DrawRectangle(0, 0, 300, 80);
    w.DrawString(10, 10, "WWWW");
    int wideRight = 0;
    for (int x = 0; x < 300; ++x)
        if (CountColour(w, kGreen, x, 0, x + 1, 80) > 0) wideRight = x;
    // A fixed-width font puts the last inked column of both strings within 4 pixels of each other.
    EXPECT_NEAR(narrowRight, wideRight, 4);
}

TEST(KitDrawing, DeletedWindowsLeaveTheirImagesInTheSaveFolder) {
    test_support::TempFolder temp;
    std::filesystem::path folder = temp.Path();
    setenv("ORVI_KIT_SAVE_DIR", folder.c_str(), 1);
    int untitledSerial = 0;
    {
        kit::Window titled(64, 48, 0, 0);
        titled.ChangeTitle("Latest Detections");
        titled.SetBrush({100, 100, 100});
        titled.DrawRectangle(0, 0, 64, 48);
        titled.SetBrush(kWhite);
        titled.DrawRectangle(32, 0, 64, 48);
        kit::Window untitled(16, 16, 0, 0);  // saved as window_<n>.jpg, n its serial number
        // A title of only blanks is expected to be saved under the window_<n> name.
        untitled.ChangeTitle("  ");
    }
    unsetenv("ORVI_KIT_SAVE_DIR");
    // The title's space is expected to become an underscore in the file name.
    kit::Image saved = kit::ReadJpeg(folder / "Latest_Detections.jpg");
    ASSERT_EQ(saved.Width(), 64);
    ASSERT_EQ(saved.Height(), 48);
    // JPEG is lossy, so the check allows 3 levels of difference.
    EXPECT_NEAR(saved.Pixel(10, 20).green, 100, 3);
    EXPECT_NEAR(saved.Pixel(50, 20).green, 255, 3);
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        std::string name = entry.path().filename().string();
        // atoi stops at ".jpg", leaving just the serial number.
        if (name.rfind("window_", 0) == 0) untitledSerial = std::atoi(name.c_str() + 7);
    }
    EXPECT_GT(untitledSerial, 0);
}

}  // namespace
