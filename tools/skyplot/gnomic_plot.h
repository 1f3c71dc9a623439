#pragma once
// SkyPlot's chart: a 2048 x 2048 byte image in gnomonic projection about a centre, whose pixel
// values index a 256-entry palette, and the steps that draw on it.
//
// Pixel values have fixed roles: 0 background; 1 the extent circle; 2 to 254 speed colours of
// track points (254 also marks each track's last point); 200 shower codes and the date; 255
// stars, the colour bar's labels and the other texts.
//
// Projection: da = RA - RA0; D = sin Dec0 sin Dec + cos Dec0 cos Dec cos da; xi = -cos Dec sin da
// / D / scale; eta = (sin Dec cos Dec0 - sin Dec0 cos Dec cos da) / D / scale; turned by the roll
// (0: north up, east left; pi when the centre lies south: south up, east right); row =
// trunc(rows/2 - y), column = trunc(cols/2 + x). Only points in front of the tangent plane
// (D > 0) have a place: anything 90 degrees or more from the centre would be mirrored onto it.
#include <cstdint>
#include <string>
#include <vector>

#include "common/image/bmp_writer.h"
#include "common/detections/ftp_detectinfo.h"

namespace skyplot {

constexpr double kDegreesPerRadian = 57.29577951;

struct GnomicPlot {
    double centreRA = 0.0, centreDec = 0.0;  // radians
    double extent = 0.0;                     // angular radius, radians
    double roll = 0.0;                       // 0, or pi when the centre Dec < 0
    double scale = 0.0;                      // tan(extent) / 1024 per pixel
    double magnitudeLimit = 0.0;
    int32_t rows = 2048, cols = 2048;
    std::vector<uint8_t> image;              // rows x cols, row 0 at the top
    common::image::BmpPalette palette{};
    double speedLow = 0.0, speedHigh = 40.0; // degrees per second
};

// ColourRamp(v, low, high): R, G, B in [0, 1] along blue, cyan, green, yellow, red, magenta.
void ColourRamp(double v, double low, double high, double& red, double& green, double& blue);

// The palette: colours of the speed ramp (0 black, 1 dark grey, 255 white), or black on white.
void Gnomic_Palette(bool blackOnWhite, GnomicPlot& plot);

// Sets the chart's fields for the centre and extent and clears the image.
void Gnomic_PreparePlot(double centreRA, double centreDec, double extent, double magnitudeLimit, GnomicPlot& plot);

// The pixel offsets (x right, y up, from the image centre) of a direction; false when it lies
// 90 degrees or more from the centre (D <= 0).
bool Gnomic_Project(double ra, double dec, double centreRA, double centreDec, double scale, double roll, double& x,
                    double& y);
// The same as the image's row and column (truncated); false as above.
bool Gnomic_Pixel(const GnomicPlot& plot, double ra, double dec, int& row, int& col);

// The angle between two directions (radians), the acos argument clamped to [-1, 1].
double AngularSeparation(double ra1, double dec1, double ra2, double dec2);

void Gnomic_ColourBar(GnomicPlot& plot);
void Gnomic_ExtentCircle(GnomicPlot& plot);
void Gnomic_Annotate(double julianDate, GnomicPlot& plot);
void Gnomic_ShowerLabel(const std::string& code, double ra, double dec, GnomicPlot& plot);

struct CatalogStar {
    double ra = 0.0, dec = 0.0;  // radians
    double V = 0.0;
};
void Gnomic_PlotStars(const std::vector<CatalogStar>& stars, GnomicPlot& plot);

// The track's apparent angular speed in degrees per second: from its second to its
// second-to-last segment, or from its first to its last when it has fewer than 4; 0 when the
// two are at the same frame.
double TrackAngularSpeed(const common::detections::FTPMeteorRecord& track);
// The speed's colour, 2 .. 254.
int SpeedColour(double speed, const GnomicPlot& plot);
void Gnomic_PlotTrack(const common::detections::FTPMeteorRecord& track, GnomicPlot& plot);

}  // namespace skyplot
