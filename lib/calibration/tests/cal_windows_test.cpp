// The drawings of the calibration windows, read back from the planes and from window snapshots:
// the cursors, the catalog marker of each magnitude row, clipping at the edges, and platetweak's
// composite of red markers on a cyan sky.
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <utility>

#include "lib/calibration/cal_windows.h"
#include "platform/kit/window.h"

using namespace calibration;

namespace {

// The pixels of a plane that are not 0, with their values.
std::set<std::pair<std::pair<int, int>, int>> Drawn(const Plane& plane) {
    std::set<std::pair<std::pair<int, int>, int>> drawn;
    for (int y = 0; y < plane.height; ++y)
        for (int x = 0; x < plane.width; ++x)
            if (plane.At(x, y) != 0) drawn.insert({{x, y}, plane.At(x, y)});
    return drawn;
}

}  // namespace

TEST(CalWindows, CursorArmsCoverElevenToTwentyPixels) {
    for (bool upright : {true, false}) {
        SCOPED_TRACE(upright ? "upright" : "diagonal");
        Plane plane(100, 100);
        DrawCursor(plane, 50, 50, upright);
        std::set<std::pair<std::pair<int, int>, int>> expected;
        for (int d = 11; d <= 20; ++d)
            for (int sx : {-1, 1})
                for (int sy : {-1, 1}) {
                    if (upright) {
                        expected.insert({{50 + sx * d, 50}, 255});
                        expected.insert({{50, 50 + sy * d}, 255});
                    } else {
                        expected.insert({{50 + sx * d, 50 + sy * d}, 255});
                    }
                }
        EXPECT_EQ(Drawn(plane), expected);
    }
}

TEST(CalWindows, CursorAtTheEdgeIsClipped) {
    Plane plane(40, 30);
    DrawCursor(plane, 0, 0, true);
    DrawCursor(plane, 39, 29, false);
    DrawCursor(plane, -30, 100, true);  // wholly outside: nothing
    EXPECT_EQ(plane.pixels.size(), 40u * 30u);
    std::set<std::pair<std::pair<int, int>, int>> expected;
    for (int d = 11; d <= 20; ++d) {
        expected.insert({{d, 0}, 255});
        expected.insert({{0, d}, 255});
        expected.insert({{39 - d, 29 - d}, 255});
    }
    EXPECT_EQ(Drawn(plane), expected);
}

TEST(CalWindows, MarkerOfEachMagnitudeRow) {
    // The display limit L is 9: a star d magnitudes brighter than it, d from 0.5 to 8.5.
    const std::pair<int, int> axes1[] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
    const std::pair<int, int> diagonals[] = {{1, 1}, {-1, 1}, {1, -1}, {-1, -1}};
    const std::pair<int, int> axes2[] = {{2, 0}, {-2, 0}, {0, 2}, {0, -2}};
    const std::pair<int, int> knights[] = {{1, 2}, {1, -2}, {-1, 2}, {-1, -2}, {2, 1}, {2, -1}, {-2, 1}, {-2, -1}};
    for (int step = 0; step <= 8; ++step) {
        const double m = 9.0 - (step + 0.5);
        SCOPED_TRACE(m);
        Plane plane(20, 20);
        DrawCatalogMarker(plane, 10, 10, m, 9.0);
        std::set<std::pair<std::pair<int, int>, int>> expected;
        expected.insert({{10, 10}, step == 0 ? 64 : step == 1 ? 128 : 255});
        if (step >= 3)
            for (auto [dx, dy] : axes1) expected.insert({{10 + dx, 10 + dy}, step == 3 ? 150 : 255});
        if (step >= 5)
            for (auto [dx, dy] : diagonals) expected.insert({{10 + dx, 10 + dy}, step == 5 ? 150 : 255});
        if (step >= 7)
            for (auto [dx, dy] : axes2) expected.insert({{10 + dx, 10 + dy}, 255});
        if (step >= 8)
            for (auto [dx, dy] : knights) expected.insert({{10 + dx, 10 + dy}, 255});
        EXPECT_EQ(Drawn(plane), expected);
    }
    // A magnitude exactly one below the limit is not yet the next row (the tests are strict).
    Plane plane(20, 20);
    DrawCatalogMarker(plane, 10, 10, 8.0, 9.0);
    EXPECT_EQ(plane.At(10, 10), 64);
}

TEST(CalWindows, MarkersAtTheEdgeAreClipped) {
    Plane plane(10, 8);
    DrawCatalogMarker(plane, 0, 0, 0.0, 9.0);
    DrawCatalogMarker(plane, 9, 7, 0.0, 9.0);
    DrawCatalogMarker(plane, -3, 20, 0.0, 9.0);  // wholly outside: nothing
    EXPECT_EQ(plane.pixels.size(), 80u);
    // Of the largest marker, the part inside the plane: the centre, (1, 0), (0, 1), (1, 1), (2, 0),
    // (0, 2), (1, 2), (2, 1) from each corner inwards.
    std::set<std::pair<std::pair<int, int>, int>> expected;
    const std::pair<int, int> inside[] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}, {2, 0}, {0, 2}, {1, 2}, {2, 1}};
    for (auto [dx, dy] : inside) {
        expected.insert({{dx, dy}, 255});
        expected.insert({{9 - dx, 7 - dy}, 255});
    }
    EXPECT_EQ(Drawn(plane), expected);
}

TEST(CalWindows, CompositeShowsRedMarkersOnACyanSky) {
    Plane sky(64, 48), markers(64, 48);
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x) sky.Set(x, y, static_cast<uint8_t>(x * 4));
    DrawCatalogMarker(markers, 20, 30, 0.0, 9.0);
    kit::Window window(800, 600, 0, 0);
    ShowRedOnCyan(window, sky, markers);
    kit::Image shot = window.Snapshot();
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x) {
            const kit::Colour c = shot.Pixel(x, y);
            ASSERT_EQ(c.green, sky.At(x, y)) << x << "," << y;
            ASSERT_EQ(c.blue, sky.At(x, y)) << x << "," << y;
            ASSERT_EQ(c.red, markers.At(x, y)) << x << "," << y;
        }
    EXPECT_EQ(shot.Pixel(20, 30).red, 255);
    EXPECT_EQ(shot.Pixel(30, 20).red, 0);
}

TEST(CalWindows, GreyPlaneIsShownFromTheTopLeftCorner) {
    Plane plane(64, 48);
    DrawCursor(plane, 30, 24, true);
    kit::Window window(800, 600, 0, 0);
    window.SetBrush({0, 0, 0});
    window.DrawRectangle(0, 0, 800, 600);
    ShowGrey(window, plane);
    kit::Image shot = window.Snapshot();
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x) {
            const kit::Colour c = shot.Pixel(x, y);
            ASSERT_EQ(c, (kit::Colour{plane.At(x, y), plane.At(x, y), plane.At(x, y)})) << x << "," << y;
        }
}
