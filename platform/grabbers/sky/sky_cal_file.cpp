#include "platform/grabbers/sky/sky_cal_file.h"

#include <cstdio>
#include <fstream>

#include "platform/os/clock.h"

namespace grabbers::sky {
namespace {

// printf into a std::string, one CAL line (CR LF added).
template <typename... Args>
void Line(std::string& out, const char* format, Args... args) {
    char buffer[256];
    std::snprintf(buffer, sizeof buffer, format, args...);
    out += buffer;
    out += "\r\n";
}
void Line(std::string& out, const char* text) {
    out += text;
    out += "\r\n";
}

}  // namespace

// The line layout is the station's CAL format, labels padded so that "=" is in column 27. It is
// kept here, small, until programs share one CAL writer.
std::string WriteSkyCalFile(const std::string& folder, const SkyConfig& config, int channel, int64_t unixMs,
                            const SkyCalSite& site, std::string* error) {
    SkyPlate p = SkyChannelPlate(config, channel, unixMs);
    os::UtcTime t = os::UtcFromUnixMilliseconds(unixMs);
    int camera = config.cameras.at(static_cast<size_t>(channel));
    char name[64];
    std::snprintf(name, sizeof name, "CAL_%06d_%04d%02d%02d_%02d%02d%02d_%03d.txt", camera, t.year, t.month, t.day,
                  t.hour, t.minute, t.second, t.millisecond);
    std::string s;
    Line(s, " Camera number            = %i", camera);
    Line(s, " Calibration date         = %02i/%02i/%04i", t.month, t.day, t.year);
    Line(s, " Calibration time (UT)    = %02i:%02i:%02i.%03i", t.hour, t.minute, t.second, t.millisecond);
    Line(s, " Longitude +west (deg)    = %10.5lf", site.longitudeWestDeg);
    Line(s, " Latitude +north (deg)    = %10.5lf", site.latitudeNorthDeg);
    Line(s, " Height above WGS84 (km)  = %10.5lf", site.heightKm);
    Line(s, " FOV dimension hxw (deg)  = %6.1f x %6.1f", p.FovHeightDeg(), p.FovWidthDeg());
    Line(s, " Plate scale (arcmin/pix) = %8.3f", p.scaleArcminPerPixel);
    Line(s, " Plate roll wrt Std (deg) = %8.3f", p.rollDeg);
    Line(s, " Cam tilt wrt Horiz (deg) = %8.3f", 0.0);
    Line(s, " Frame rate (Hz)          = %8.3f", config.frameRate);
    Line(s, " Cal center RA (deg)      = %8.3f", p.centreRaDeg);
    Line(s, " Cal center Dec (deg)     = %8.3f", p.centreDecDeg);
    Line(s, " Cal center Azim (deg)    = %8.3f", 0.0);
    Line(s, " Cal center Elev (deg)    = %8.3f", 90.0);
    Line(s, " Cal center col (colcen)  = %8.3f", p.colcen);
    Line(s, " Cal center row (rowcen)  = %8.3f", p.rowcen);
    Line(s, " Cal fit order            = %02i", 1);
    Line(s, "");
    Line(s, " Camera description       = %s", "Simulated sky camera");
    Line(s, " Lens description         = %s", "Simulated lens");
    const char* params[] = {" Focal length (mm)        = %8.3f", " Focal ratio              = %8.3f",
                            " Pixel pitch H (um)       = %8.3f", " Pixel pitch V (um)       = %8.3f",
                            " Spectral response B      = %8.3f", " Spectral response V      = %8.3f",
                            " Spectral response R      = %8.3f", " Spectral response I      = %8.3f",
                            " Vignetting coef(deg/pix) = %8.3f", " Gamma                    = %8.3f"};
    const double values[] = {6.0, 1.2, 8.6, 8.3, 0.0, 1.0, 0.0, 0.0, 0.0, 1.0};
    for (int i = 0; i < 10; ++i) Line(s, params[i], values[i]);
    Line(s, "");
    Line(s, " Xstd, Ystd = Cubicxy2Standard( col, row, colcen, rowcen, Xcoef, Ycoef )");
    Line(s, " x = col - colcen");
    Line(s, " y = rowcen - row");
    Line(s, "");
    Line(s, " Term       Xcoef            Ycoef     ");
    Line(s, " ----  ---------------  ---------------");
    const char* terms[] = {" 1    ", " x    ", " y    "};
    for (int i = 0; i < 3; ++i) {
        std::string format = std::string(terms[i]) + "%15.6e  %15.6e ";
        Line(s, format.c_str(), p.xCoef[i], p.yCoef[i]);
    }
    Line(s, " ----  ---------------  ---------------");
    Line(s, "");
    Line(s, " Mean O-C = %7.3f +- %7.3f arcmin", 0.0, 0.0);
    Line(s, "");
    Line(s, " Magnitude = A + B (logI-logVig)   fit mV vs. -2.5 (logI-logVig),   B-V < %5.2f, mV < %5.2f", 1.2, 6.0);
    Line(s, "         A = %7.2lf ", 10.0);
    Line(s, "         B = %7.2lf ", -2.5);
    Line(s, "");
    Line(s, " Magnitude = -2.5 ( C + D (logI-logVig) )   fit logFlux vs. Gamma (logI-logVig), mV < %5.2f", 6.0);
    Line(s, "         C = %7.2lf ", -4.0);
    Line(s, "         D = %7.2lf ", 1.0);
    Line(s, "");
    Line(s, " logVig = log( cos( Vignetting_coef * Rpixels * pi/180 )^4 )");
    Line(s, "");
    Line(s, "");
    Line(s, " Star    RA (deg)  DEC (deg)    row      col       V      B-V      R      IR    logInt  logVig  logFlux  O-C arcmin ");
    Line(s, " ----   ---------  ---------  -------  -------  ------  ------  ------  ------  ------  ------  -------  ---------- ");

    std::string path = folder + name;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out || !(out << s) || !out.flush()) {
        if (error) *error = "cannot write CAL file " + path;
        return "";
    }
    return path;
}

}  // namespace grabbers::sky
