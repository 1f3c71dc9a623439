/*
 * Draws a gnomonic chart into GnomicPlot's byte image. Gnomic_PreparePlot sets the centre, extent,
 * scale and roll and allocates a cleared 2048 x 2048 image, and it must run before any drawing
 * step. Each pixel step writes through Set, which drops points outside the image. Gnomic_Pixel,
 * built on Gnomic_Project, places the extent circle, stars, shower labels, pole letter and tracks.
 * Track colours come from TrackAngularSpeed, mapped by SpeedColour into 2..254 over
 * speedLow..speedHigh, the same range Gnomic_ColourBar labels.
 */
#include "tools/skyplot/gnomic_plot.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "common/text/text_lines.h"
#include "common/image/text_stamp.h"
#include "common/astro/time_coords.h"
#include "base/fatal.h"

using common::astro::CalendarDateTime;
using common::detections::FTPMeteorRecord;

using common::image::BmpPalette;
using common::image::ImageTextLargeFont;
using common::image::ImageTextSmallFont;

namespace skyplot {
namespace {

constexpr double kPi = 3.14159265358979323846;
// The segments' and stars' degrees are turned into radians with this factor.
constexpr double kSegmentDegreesPerRadian = 57.2957795;

// Writes one byte at the row-major offset row * cols + col. Positions outside the image are
// ignored, so callers can draw at the edges without checks.
void Set(GnomicPlot& plot, int row, int col, uint8_t value) {
    if (row < 0 || row >= plot.rows || col < 0 || col >= plot.cols) return;
    plot.image[static_cast<size_t>(row) * static_cast<size_t>(plot.cols) + static_cast<size_t>(col)] = value;
}

void Text(GnomicPlot& plot, const std::string& text, int row, int col, uint8_t grey) {
    ImageTextSmallFont(text, row, col, plot.image.data(), plot.rows, plot.cols, grey);
}

}  // namespace

// d measures v in steps of 0.205 of the span. From 0 to 1 green rises, from 1 to 2 blue falls,
// from 2 to 3 red rises, from 3 to 4 green falls, and above 4 blue rises. For example, v = 20 on
// 0..40 gives d ≈ 2.44, which yields red 0.44, green 1 and blue 0.
void ColourRamp(double v, double low, double high, double& red, double& green, double& blue) {
    const double d = (v - low) / (high - low) / 0.205;
    red = d <= 2.0 ? 0.0 : d <= 3.0 ? d - 2.0 : 1.0;
    green = d <= 1.0 ? d : d <= 3.0 ? 1.0 : d <= 4.0 ? 4.0 - d : 0.0;
    blue = d <= 1.0 ? 1.0 : d <= 2.0 ? 2.0 - d : d <= 4.0 ? 0.0 : d - 4.0;
}

// In black-on-white mode, index 0 is white and every other entry is black, so everything drawn
// prints black. Otherwise entry i takes the ramp colour of 40 * i / 255, and entries 0, 1 and 255
// are then overwritten to keep the background, extent circle and text roles.
void Gnomic_Palette(bool blackOnWhite, GnomicPlot& plot) {
    BmpPalette& p = plot.palette;
    if (blackOnWhite) {
        for (int i = 0; i < 256; ++i) p.red[i] = p.green[i] = p.blue[i] = 0;
        p.red[0] = p.green[0] = p.blue[0] = 255;
        return;
    }
    for (int i = 0; i < 256; ++i) {
        double r = 0, g = 0, b = 0;
        ColourRamp(40.0 * i / 255.0, 0.0, 40.0, r, g, b);
        p.red[i] = static_cast<uint8_t>(r * 255.0);
        p.green[i] = static_cast<uint8_t>(g * 255.0);
        p.blue[i] = static_cast<uint8_t>(b * 255.0);
    }
    p.red[0] = p.green[0] = p.blue[0] = 0;
    p.red[1] = p.green[1] = p.blue[1] = 32;
    p.red[255] = p.green[255] = p.blue[255] = 255;
}

void Gnomic_PreparePlot(double centreRA, double centreDec, double extent, double magnitudeLimit, GnomicPlot& plot) {
    plot.centreRA = centreRA;
    plot.centreDec = centreDec;
    plot.extent = extent;
    plot.magnitudeLimit = magnitudeLimit;
    plot.rows = plot.cols = 2048;
    // A direction at the extent angle lands 1024 pixels out, which is half the width. For example,
    // an extent of 45 degrees gives tan = 1, so the scale is 1/1024 per pixel.
    plot.scale = std::tan(extent) / 1024.0;
    // A roll of pi negates both x and y, which turns the chart half a turn.
    plot.roll = centreDec >= 0.0 ? 0.0 : kPi;
    try {
        plot.image.assign(static_cast<size_t>(plot.rows) * static_cast<size_t>(plot.cols), 0);
    } catch (const std::bad_alloc&) {
        os::FatalExit(" Memory not allocated for gnomic image in Gnomic_PreparePlot\n", 1, 0.0);
    }
}

bool Gnomic_Project(double ra, double dec, double centreRA, double centreDec, double scale, double roll, double& x,
                    double& y) {
    const double da = ra - centreRA;
    const double D = std::sin(centreDec) * std::sin(dec) + std::cos(centreDec) * std::cos(dec) * std::cos(da);
    // Written as !(D > 0) so that a NaN D is also rejected.
    if (!(D > 0.0)) return false;
    const double xi = -std::cos(dec) * std::sin(da) / D / scale;
    const double eta = (std::sin(dec) * std::cos(centreDec) - std::sin(centreDec) * std::cos(dec) * std::cos(da)) / D / scale;
    x = std::cos(roll) * xi + std::sin(roll) * eta;
    y = std::cos(roll) * eta - std::sin(roll) * xi;
    return true;
}

bool Gnomic_Pixel(const GnomicPlot& plot, double ra, double dec, int& row, int& col) {
    double x = 0, y = 0;
    if (!Gnomic_Project(ra, dec, plot.centreRA, plot.centreDec, plot.scale, plot.roll, x, y)) return false;
    // For example, x = 10.4 and y = -5.7 give r = 1029.7 and c = 1034.4, so row 1029 and column
    // 1034. Because truncation goes toward zero, values between -1 and 0 become 0.
    const double r = plot.rows / 2.0 - y, c = plot.cols / 2.0 + x;
    // Far off the image (a point near 90 degrees): no pixel, and no integer overflow.
    if (!(std::fabs(r) < 1e6 && std::fabs(c) < 1e6)) return false;
    row = static_cast<int>(r);
    col = static_cast<int>(c);
    return true;
}

double AngularSeparation(double ra1, double dec1, double ra2, double dec2) {
    const double c = std::sin(dec1) * std::sin(dec2) + std::cos(dec1) * std::cos(dec2) * std::cos(ra1 - ra2);
    return std::acos(std::clamp(c, -1.0, 1.0));
}

// The bar is 30 columns wide and rows/8 tall and rises from row rows - 80. With 2048 rows, j runs
// 0..255 and v = j * 255 / 256, kept within 2..254. The five labels at quarter steps sit rows/32 =
// 64 rows apart, so together they span the bar's 256 rows.
void Gnomic_ColourBar(GnomicPlot& plot) {
    const int rows = plot.rows, cols = plot.cols;
    for (int j = 0; j < rows / 8; ++j) {
        int v = static_cast<int>(8.0 * j * 255.0 / rows);
        if (v <= 1) v = 2;
        if (v >= 255) v = 254;
        for (int c = cols - 180; c <= cols - 151; ++c) Set(plot, rows - 80 - j, c, static_cast<uint8_t>(v));
    }
    for (int j = 0; j <= 4; ++j) {
        const double label = plot.speedLow + (plot.speedHigh - plot.speedLow) * j / 4.0;
        Text(plot, common::text::Format("%4.1lf", label), rows - j * rows / 32 - 84, cols - 133, 255);
    }
    Text(plot, "V-APP  deg/sec", rows - rows / 8 - 105, cols - 182, 255);
}

// c is the centre's unit vector, and e and n point east and north, tangent at c. Normalising c +
// tan(extent) * (cos θ n + sin θ e) gives a direction exactly extent from the centre, which lands
// 1024 pixels out. The loop walks 8 * cols such points and marks each with value 1.
void Gnomic_ExtentCircle(GnomicPlot& plot) {
    const double a = plot.centreRA, d = plot.centreDec;
    const double cx = std::cos(d) * std::cos(a), cy = std::cos(d) * std::sin(a), cz = std::sin(d);
    const double ex = -std::sin(a), ey = std::cos(a), ez = 0.0;
    const double nx = -std::sin(d) * std::cos(a), ny = -std::sin(d) * std::sin(a), nz = std::cos(d);
    const double t = std::tan(plot.extent);
    const int points = 8 * plot.cols;
    for (int k = 0; k < points; ++k) {
        const double theta = 2.0 * kPi * k / points;
        const double px = cx + t * (std::cos(theta) * nx + std::sin(theta) * ex);
        const double py = cy + t * (std::cos(theta) * ny + std::sin(theta) * ey);
        const double pz = cz + t * (std::cos(theta) * nz + std::sin(theta) * ez);
        const double norm = std::sqrt(px * px + py * py + pz * pz);
        int row = 0, col = 0;
        if (!Gnomic_Pixel(plot, std::atan2(py, px), std::asin(std::clamp(pz / norm, -1.0, 1.0)), row, col)) continue;
        Set(plot, row, col, 1);
    }
}

void Gnomic_Annotate(double julianDate, GnomicPlot& plot) {
    int32_t y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0, ms = 0;
    CalendarDateTime(julianDate, y, mo, d, h, mi, s, ms);
    ImageTextLargeFont(common::text::Format("%02d-%02d-%04d", mo, d, y), 120, 120, plot.image.data(), plot.rows, plot.cols);
    const int rows = plot.rows, cols = plot.cols;
    const bool north = plot.centreDec >= 0.0;
    int l = 0, o = 0;
    // For a nonzero centre Dec, the sign picks the pole at +pi/2 or -pi/2. The 1e-20 keeps the
    // division finite.
    const double poleDec = 1.5707963267949 * plot.centreDec / (std::fabs(plot.centreDec) + 1e-20);
    // The pole letter is drawn only when the pole lands at least 12 pixels inside every edge.
    if (Gnomic_Pixel(plot, 0.0, poleDec, l, o) && l >= 12 && l <= rows - 12 && o >= 12 && o <= cols - 12) {
        Text(plot, north ? "N" : "S", north ? l - 3 : l - 4, o - 2, 255);
    }
    // The side labels swap with the hemisphere to follow the half-turn roll of a southern centre.
    Text(plot, north ? "NORTH HORIZON" : "SOUTH HORIZON", 12, cols / 2 - 40, 255);
    Text(plot, north ? "SOUTH HORIZON" : "NORTH HORIZON", rows - 12, cols / 2 - 40, 255);
    Text(plot, north ? "EAST" : "WEST", rows / 2, 5, 255);
    Text(plot, north ? "WEST" : "EAST", rows / 2, cols - 40, 255);
}

void Gnomic_ShowerLabel(const std::string& code, double ra, double dec, GnomicPlot& plot) {
    // A label is drawn only when the radiant lies within the extent of the centre and at least 12
    // pixels inside every edge. It is offset 3 rows up and 9 columns left.
    if (AngularSeparation(ra, dec, plot.centreRA, plot.centreDec) > plot.extent) return;
    int r = 0, c = 0;
    if (!Gnomic_Pixel(plot, ra, dec, r, c)) return;
    if (r >= 12 && r <= plot.rows - 12 && c >= 12 && c <= plot.cols - 12) Text(plot, code, r - 3, c - 9, 200);
}

// Brighter stars get larger marks. V >= 4.5 gets one pixel, 3.5..4.5 a 2 x 2 square, 2.5..3.5 a
// five-pixel plus, and below 2.5 a 3 x 3 square. Below 1.5 the square also gets four tips at
// distance 2. Stars within 3 pixels of an edge are skipped, and magnitudeLimit is not read here.
void Gnomic_PlotStars(const std::vector<CatalogStar>& stars, GnomicPlot& plot) {
    for (const CatalogStar& star : stars) {
        int r = 0, c = 0;
        if (!Gnomic_Pixel(plot, star.ra, star.dec, r, c)) continue;
        if (r < 3 || r > plot.rows - 3 || c < 3 || c > plot.cols - 3) continue;
        if (star.V >= 4.5) {
            Set(plot, r, c, 255);
        } else if (star.V >= 3.5) {
            for (int dr = 0; dr <= 1; ++dr)
                for (int dc = 0; dc <= 1; ++dc) Set(plot, r + dr, c + dc, 255);
        } else if (star.V >= 2.5) {
            Set(plot, r, c, 255);
            Set(plot, r - 1, c, 255);
            Set(plot, r + 1, c, 255);
            Set(plot, r, c - 1, 255);
            Set(plot, r, c + 1, 255);
        } else {
            for (int dr = -1; dr <= 1; ++dr)
                for (int dc = -1; dc <= 1; ++dc) Set(plot, r + dr, c + dc, 255);
            if (star.V < 1.5) {
                Set(plot, r - 2, c, 255);
                Set(plot, r + 2, c, 255);
                Set(plot, r, c - 2, 255);
                Set(plot, r, c + 2, 255);
            }
        }
    }
}

// For example, a track of 6 segments uses indices 1 and 4. Frames 10 and 40 at 25 frames per
// second give 1.2 s, and a separation of 3 degrees then gives 2.5 degrees per second. With a
// single segment a equals b, the time is 0, and the result is 0.
double TrackAngularSpeed(const FTPMeteorRecord& track) {
    const int n = track.segments;
    if (n < 1) return 0.0;
    const int a = n >= 4 ? 1 : 0, b = n >= 4 ? n - 2 : n - 1;
    const double seconds = (track.frame[b] - track.frame[a]) / track.frameRate;
    if (!(seconds != 0.0) || !std::isfinite(seconds)) return 0.0;
    const double angle = AngularSeparation(track.ra[a] / kSegmentDegreesPerRadian, track.dec[a] / kSegmentDegreesPerRadian,
                                           track.ra[b] / kSegmentDegreesPerRadian, track.dec[b] / kSegmentDegreesPerRadian);
    return angle / seconds * kDegreesPerRadian;
}

// For example, with the range 0..40, a speed of 10 scales to 63.75, which gives 63. A speed of 40
// or more, or NaN, fails scaled < 255 and gives 254. Anything below 2, including negative values,
// gives 2.
int SpeedColour(double speed, const GnomicPlot& plot) {
    const double scaled = (speed - plot.speedLow) * 255.0 / (plot.speedHigh - plot.speedLow);
    if (!(scaled < 255.0)) return 254;
    if (!(scaled > -1e9)) return 2;
    const int v = static_cast<int>(scaled);
    return v <= 1 ? 2 : v;
}

// Every segment in view gets a 3 x 3 block in the track's colour, and the last segment gets 254
// instead. Later segments overwrite earlier ones where their blocks overlap.
void Gnomic_PlotTrack(const FTPMeteorRecord& track, GnomicPlot& plot) {
    const int colour = SpeedColour(TrackAngularSpeed(track), plot);
    for (int k = 0; k < track.segments; ++k) {
        int r = 0, c = 0;
        if (!Gnomic_Pixel(plot, track.ra[k] / kDegreesPerRadian, track.dec[k] / kDegreesPerRadian, r, c)) continue;
        if (r < 3 || r > plot.rows - 3 || c < 3 || c > plot.cols - 3) continue;
        const uint8_t v = static_cast<uint8_t>(k == track.segments - 1 ? 254 : colour);
        for (int dr = -1; dr <= 1; ++dr)
            for (int dc = -1; dc <= 1; ++dc) Set(plot, r + dr, c + dc, v);
    }
}

}  // namespace skyplot
