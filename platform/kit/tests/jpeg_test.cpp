/*
 * Tests the kit's JPEG writing and reading. A colour gradient, a grey plane and a 32-bit image
 * filled from that plane come back within a few levels per channel, and a window's drawn image
 * saves the same way. Missing, truncated and non-JPEG files are refused with the file name in the
 * error. Saving into a missing folder or saving an empty image throws, and the empty image leaves
 * no file.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include "platform/kit/image.h"
#include "platform/kit/window.h"
#include "tests/support/temp_folder.h"

namespace {

// A smooth colour picture: JPEG at quality 100 keeps it within a few levels.
kit::Image Gradient(int width, int height) {
    // Red rises with x and green with y, so the far edge reaches 255. For width 97, x = 48 gives
    // 48 * 255 / 96 = 127. Width and height must be at least 2, since the divisions use width - 1
    // and height - 1.
    kit::Image image(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.SetPixel(x, y, {uint8_t(x * 255 / (width - 1)), uint8_t(y * 255 / (height - 1)), 128});
    return image;
}

// Gives the largest absolute difference in any channel of any pixel. The loop runs over a's size,
// so b must be at least as large.
int MaxDifference(const kit::Image& a, const kit::Image& b) {
    int worst = 0;
    for (int y = 0; y < a.Height(); ++y)
        for (int x = 0; x < a.Width(); ++x) {
            kit::Colour p = a.Pixel(x, y), q = b.Pixel(x, y);
            worst = std::max({worst, std::abs(p.red - q.red), std::abs(p.green - q.green), std::abs(p.blue - q.blue)});
        }
    return worst;
}

TEST(KitJpeg, ColourAndGreyImagesReadBackAsSaved) {
    test_support::TempFolder temp;
    std::filesystem::path folder = temp.Path();
    kit::Image colour = Gradient(97, 61);  // sizes that are no multiple of the 8 x 8 blocks
    kit::SaveJpeg(colour, folder / "colour.jpg");
    kit::Image back = kit::ReadJpeg(folder / "colour.jpg");
    ASSERT_EQ(back.Width(), 97);
    ASSERT_EQ(back.Height(), 61);
    EXPECT_LE(MaxDifference(colour, back), 6);

    std::vector<uint8_t> plane(40 * 30);
    // Every row is the same: column x holds x * 6, which peaks at 39 * 6 = 234 and so fits a byte.
    for (size_t i = 0; i < plane.size(); ++i) plane[i] = uint8_t(i % 40 * 6);
    kit::Image grey = kit::Image::FromGrey(plane.data(), 40, 30);
    kit::SaveJpeg(grey, folder / "grey.jpg");
    kit::Image greyBack = kit::ReadJpeg(folder / "grey.jpg");
    EXPECT_LE(MaxDifference(grey, greyBack), 3);

    // A 32-bit image refilled from a grey plane (the snapshot path) carries grey in all three.
    kit::Image snapshot(40, 30);
    snapshot.FillFromGrey(plane.data(), 40, 30);
    // Column 5 gives 5 * 6 = 30, copied into red, green and blue alike.
    EXPECT_EQ(snapshot.Pixel(5, 2), (kit::Colour{30, 30, 30}));
    kit::SaveJpeg(snapshot, folder / "SNAP_test.jpg");
    EXPECT_LE(MaxDifference(snapshot, kit::ReadJpeg(folder / "SNAP_test.jpg")), 3);
}

TEST(KitJpeg, AWindowSavesWhatWasDrawn) {
    test_support::TempFolder temp;
    std::filesystem::path folder = temp.Path();
    kit::Window w(80, 60, 0, 0);
    w.DrawImage(Gradient(80, 60), 0, 0);
    w.SaveJpeg(folder / "window.jpg");
    EXPECT_LE(MaxDifference(w.Snapshot(), kit::ReadJpeg(folder / "window.jpg")), 6);
}

TEST(KitJpeg, BadFilesAreRefusedNamingTheFile) {
    test_support::TempFolder temp;
    std::filesystem::path folder = temp.Path();
    kit::SaveJpeg(Gradient(64, 64), folder / "good.jpg");
    std::string bytes;
    {
        std::ifstream in(folder / "good.jpg", std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    // The first half of a valid file makes a JPEG that ends early.
    std::ofstream(folder / "truncated.jpg", std::ios::binary) << bytes.substr(0, bytes.size() / 2);
    std::ofstream(folder / "text.jpg", std::ios::binary) << "not a picture\r\n";

    for (const char* name : {"missing.jpg", "truncated.jpg", "text.jpg"}) {
        try {
            kit::ReadJpeg(folder / name);
            ADD_FAILURE() << name << " was read";
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find(name), std::string::npos) << e.what();
        }
    }
    // A folder that does not exist: an error, and no file left behind.
    EXPECT_THROW(kit::SaveJpeg(Gradient(8, 8), folder / "no" / "such.jpg"), std::runtime_error);
    // An empty image is refused before any file is created.
    EXPECT_THROW(kit::SaveJpeg(kit::Image(), folder / "empty.jpg"), std::runtime_error);
    EXPECT_FALSE(std::filesystem::exists(folder / "empty.jpg"));
}

}  // namespace
