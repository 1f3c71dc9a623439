/*
 * Draws one night of SkyPlot charts. The detection file's first track gives the camera, and so the
 * site, and the time from which the local midnight Jm is found. The dated track log is then opened
 * and the showers active at Jm are loaded, before the charts the mode selects are drawn. Night
 * carries what all charts share, among them one GnomicPlot that each DrawChart prepares, fills and
 * frees, and the TrackLog that every chart appends to. Each chart rereads the detection file and
 * draws the tracks inside its time window whose association matches its shower. It writes a BMP
 * only when at least one track was drawn.
 */
#include "tools/skyplot/skyplot_run.h"

#include <cstdio>
#include <fstream>

#include "common/station/camera_sites.h"
#include "common/text/path_utils.h"
#include "common/text/text_lines.h"
#include "common/astro/time_coords.h"
#include "base/clock.h"
#include "base/console.h"
#include "base/fatal.h"
#include "tools/skyplot/gnomic_plot.h"
#include "tools/skyplot/sky_night.h"
#include "tools/skyplot/skyplot_options.h"
#include "tools/skyplot/star_subset.h"

using common::astro::CalendarDateTime;
using common::astro::LocalSiderealTime;
using common::detections::FTPMeteorFileInfo;
using common::detections::FTPMeteorRecord;
using common::detections::ReadFTPMeteorHeader;
using common::detections::ReadFTPMeteorTrack;
using common::showers::IMO_SHOWER_SLOTS;
using common::showers::IMOshowerRecord;
using common::showers::ReadIMOcalendar;
using common::station::CameraSiteRecord;
using common::station::ReadSiteFile4Camera;
using common::text::AppendBackslash;
using common::text::SplitPathName;

namespace skyplot {
namespace {

using common::text::Format;

// The track log: its lines end with CR LF like every text file of the station.
class TrackLog {
public:
    // Closes a file still open when the run ends without Close; Close nulls file_ so the file is
    // never closed twice.
    ~TrackLog() {
        if (file_ != nullptr) std::fclose(file_);
    }
    bool Create(const std::string& path) {
        path_ = path;
        file_ = std::fopen(path.c_str(), "wb");
        return file_ != nullptr;
    }
    // Needs a successful Create first. Each row gets CR LF here; a short write only sets failed_,
    // which Close reports.
    void Line(const std::string& text) {
        const std::string line = text + "\r\n";
        if (std::fwrite(line.data(), 1, line.size(), file_) != line.size()) failed_ = true;
    }
    // True only when the close and every earlier Line succeeded; RunSkyPlot ends the run with exit
    // 1 otherwise.
    bool Close() {
        const bool ok = std::fclose(file_) == 0 && !failed_;
        file_ = nullptr;
        return ok;
    }
    const std::string& Path() const { return path_; }

private:
    std::FILE* file_ = nullptr;
    std::string path_;
    bool failed_ = false;
};

// What the whole run shares.
struct Night {
    SkyPlotOptions options;
    std::string outputFolder;
    double latitude = 0.0, longitude = 0.0;  // site, radians, longitude west positive
    // Jm is the whole hour nearest local solar midnight, found from the first track's time; every
    // chart window is set about it.
    double midnight = 0.0;                   // Jm
    // The calendar date of Jm, which names the log and every BMP.
    int32_t year = 0, month = 0, day = 0;    // of Jm
    // Only the first showerCount slots, as ReadIMOcalendar fills them, are used; a chart's shower
    // k indexes them.
    IMOshowerRecord showers[IMO_SHOWER_SLOTS] = {};
    int32_t showerCount = 0;
    // One plot serves all charts: DrawChart starts each with Gnomic_PreparePlot and frees its
    // image at the end.
    GnomicPlot plot;
    TrackLog log;
    // Any count above 0 makes the exit code kChartNotWrittenExit.
    int chartsNotWritten = 0;
};

struct Chart {
    std::string name;        // the BMP's name part: "SPO_Zenith_Pre10PM", "GEM", ...
    double centreRA = 0.0, centreDec = 0.0;
    // Julian dates; a track is kept when its first time lies within them, both ends included.
    double windowStart = 0.0, windowEnd = 0.0;
    int shower = -1;         // the shower whose tracks are drawn, -1: none
    bool logged = true;      // rows in the log
};

// Sporadic rows give the first point's RA and Dec in degrees. Shower rows add Drad, that point's
// separation from the shower's current radiant, and Dcpa, the association distance, both turned
// into degrees.
void LogRow(Night& night, const Chart& chart, const FTPMeteorRecord& t, double distance) {
    std::string row = Format("%06d  %02d/%02d/%04d  %02d:%02d:%02d  ", t.camera, t.month, t.day, t.year, t.hour,
                             t.minute, t.second);
    if (chart.shower < 0) {
        row += Format("%6.1lf  %6.1lf", t.ra[0], t.dec[0]);
    } else {
        const IMOshowerRecord& s = night.showers[chart.shower];
        // Track coordinates are in degrees and the radiant's in radians, so only the track's are
        // converted.
        const double drad = AngularSeparation(t.ra[0] / kDegreesPerRadian, t.dec[0] / kDegreesPerRadian, s.currentRA,
                                              s.currentDec) *
                            kDegreesPerRadian;
        row += Format("RA=%6.1lf  DEC=%6.1lf  Drad=%6.1lf  Dcpa=%6.1lf", t.ra[0], t.dec[0], drad,
                      distance * kDegreesPerRadian);
    }
    night.log.Line(row);
}

void DrawChart(Night& night, const Chart& chart) {
    GnomicPlot& plot = night.plot;
    Gnomic_PreparePlot(chart.centreRA, chart.centreDec, night.options.extent, night.options.magnitudeLimit, plot);
    Gnomic_ColourBar(plot);
    Gnomic_ExtentCircle(plot);
    const StarSubset stars = CatalogStarsSubsetVmag(kStarCatalogFile, chart.centreRA, chart.centreDec,
                                                    night.options.extent, night.options.magnitudeLimit);
    Gnomic_PlotStars(stars.stars, plot);
    Gnomic_Annotate(night.midnight, plot);
    for (int32_t k = 0; k < night.showerCount; ++k) {
        Gnomic_ShowerLabel(night.showers[k].code, night.showers[k].currentRA, night.showers[k].currentDec, plot);
    }

    // A fresh reader opens the file from its start for each chart, since RunSkyPlot closed its own
    // reader after the first track.
    FTPMeteorFileInfo info;
    ReadFTPMeteorHeader(night.options.detectionFile, info);
    int drawn = 0;
    while (ReadFTPMeteorTrack(info)) {
        const FTPMeteorRecord& track = info.record;
        const double T = info.julianDates[0];
        if (T < chart.windowStart || T > chart.windowEnd) continue;
        std::string code;
        double distance = 0.0;
        // The site is kept in radians but BestShowerForTrack takes degrees, hence the conversion
        // back.
        const int shower = BestShowerForTrack(night.showers, night.showerCount, code, distance, T,
                                              night.latitude * kDegreesPerRadian, night.longitude * kDegreesPerRadian,
                                              track);
        // Only tracks whose association equals the chart's shower are drawn: -1 on the zenith and
        // pole charts, k on shower k's chart. Tracks are not tested against the chart's extent
        // here, so every matching track counts toward drawn.
        if (shower != chart.shower) continue;
        Gnomic_PlotTrack(track, plot);
        ++drawn;
        if (chart.logged) LogRow(night, chart, track, distance);
    }
    info.reader.Close();

    // Without a drawn track no BMP is written. A failed write is reported and counted, and the
    // remaining charts are still drawn.
    if (drawn >= 1) {
        const std::string path = Format("%sSKYPLOT_%4d%02d%02d_%s.bmp", night.outputFolder.c_str(), night.year,
                                        night.month, night.day, chart.name.c_str());
        std::string error;
        if (!common::image::TryBmpFileWriteBytes(plot.rows, plot.cols, path, plot.image.data(), plot.palette, &error)) {
            os::ConsoleWrite(Format("\n ERROR ===> Chart not written: %s \n", error.c_str()));
            ++night.chartsNotWritten;
        }
    }
    // Releases the image's memory between charts.
    plot.image.clear();
    plot.image.shrink_to_fit();
}

void ActiveShowerHeader(Night& night, const std::string& code) {
    // A 79-dash rule opens each section of the log, followed by the shower's code.
    night.log.Line(std::string(79, '-'));
    night.log.Line("Active Shower = " + code);
    os::ConsoleWrite("Active Shower = " + code + "\n");
}

// Centred on the zenith at time t: RA is the local sidereal time and Dec the site's latitude, with
// a window of t ± 1/12 day, which is two hours either side.
Chart ZenithChart(const Night& night, const char* name, double t) {
    Chart chart;
    chart.name = name;
    // LocalSiderealTime takes the longitude in degrees and returns degrees, converted here to
    // radians.
    chart.centreRA = LocalSiderealTime(t, night.longitude * kDegreesPerRadian) / kDegreesPerRadian;
    chart.centreDec = night.latitude;
    chart.windowStart = t - 1.0 / 12.0;
    chart.windowEnd = t + 1.0 / 12.0;
    return chart;
}

}  // namespace

int RunSkyPlot(const std::vector<std::string>& args) {
    os::ConsoleWrite("\n\n=========================================================\n");
    os::ConsoleWrite(Format("  Sky Plots   %4.2f    \n", kVersion));
    os::ConsoleWrite("=========================================================\n\n");

    Night night;
    night.options = ReadOptions(args);
    const SkyPlotOptions& options = night.options;

    // The first track gives the camera (and so the site) and the night.
    FTPMeteorFileInfo info;
    // A file without tracks returns 0 here, before any log or chart is made.
    ReadFTPMeteorHeader(options.detectionFile, info);
    if (!ReadFTPMeteorTrack(info)) {
        os::ConsoleWrite(Format("\n No tracks in %s: no chart to draw \n", options.detectionFile.c_str()));
        os::ConsoleWrite("\n Done with FTP_SkyPlot \n");
        os::SleepMs(2000.0);
        return 0;
    }
    const double firstT = info.julianDates[0];
    const int32_t camera = info.record.camera;
    std::string calFolder = common::text::PortablePath(info.calFolder);
    // The trailing backslash lets the site file's name be appended.
    AppendBackslash(calFolder);
    info.reader.Close();

    CameraSiteRecord site;
    ReadSiteFile4Camera(camera, calFolder + "CameraSites.txt", site);
    night.latitude = site.latitude;
    night.longitude = site.longitude;
    // The longitude is passed in radians, positive west, as LocalMidnightJD expects.
    night.midnight = LocalMidnightJD(firstT, night.longitude);
    int32_t h = 0, mi = 0, s = 0, ms = 0;
    // Only the date of Jm is kept; the time parts are discarded.
    CalendarDateTime(night.midnight, night.year, night.month, night.day, h, mi, s, ms);

    std::string name;
    // The log and the charts go into the detection file's own folder.
    SplitPathName(options.detectionFile, night.outputFolder, name);
    AppendBackslash(night.outputFolder);
    const std::string logPath = Format("%sSKYPLOT_%4d%02d%02d_TrackLog.txt", night.outputFolder.c_str(), night.year,
                                       night.month, night.day);
    if (!night.log.Create(logPath)) {
        os::FatalExit(Format(" Cannot open SKYPLOT_%4d%02d%02d_TrackLog.txt file for writing \n", night.year,
                             night.month, night.day),
                      1, 5.0);
    }
    const std::string dateLine = Format("Date = %4d/%02d/%02d", night.year, night.month, night.day);
    night.log.Line(dateLine);
    os::ConsoleWrite(dateLine + "\n");

    night.showerCount = ReadIMOcalendar(night.midnight, night.showers);
    // One palette serves every chart of the run.
    Gnomic_Palette(options.blackOnWhite, night.plot);

    const int mode = options.mode;
    const double jm = night.midnight;
    if (mode == 1 || mode == 3) {
        ActiveShowerHeader(night, "SPO");
        // jm - 1/6 day is 4 hours before midnight, so this window runs from about 6 PM to 10 PM
        // local solar time. The midnight chart covers 10 PM to 2 AM and the next chart 2 AM to 6
        // AM.
        DrawChart(night, ZenithChart(night, "SPO_Zenith_Pre10PM", jm - 1.0 / 6.0));
        DrawChart(night, ZenithChart(night, "SPO_Zenith_Midnight", jm));
        DrawChart(night, ZenithChart(night, "SPO_Zenith_Post2AM", jm + 1.0 / 6.0));
    }
    if (mode == 1 || mode == 4) {
        Chart pole;
        pole.name = "SPO_Pole_AllNight";
        pole.centreRA = LocalSiderealTime(jm, night.longitude * kDegreesPerRadian) / kDegreesPerRadian;
        // Uses the celestial pole of the site's hemisphere; a latitude of exactly 0 takes the
        // south pole.
        pole.centreDec = night.latitude > 0.0 ? 1.5707963268794 : -1.5707963268794;
        pole.windowStart = jm - 1.0 / 12.0;
        pole.windowEnd = jm + 1.0 / 12.0;
        // Not logged: its window and its shower -1 pick the same tracks that the midnight zenith
        // chart logs in modes 1 and 3.
        pole.logged = false;
        DrawChart(night, pole);
    }
    if (mode == 1 || mode == 2) {
        for (int32_t k = 0; k < night.showerCount; ++k) {
            ActiveShowerHeader(night, night.showers[k].code);
            Chart chart;
            chart.name = night.showers[k].code;
            chart.centreRA = night.showers[k].currentRA;
            chart.centreDec = night.showers[k].currentDec;
            // A shower chart takes the whole day about Jm, 12 hours either side.
            chart.windowStart = jm - 0.5;
            chart.windowEnd = jm + 0.5;
            chart.shower = k;
            DrawChart(night, chart);
        }
    }

    // The log is checked before Done is printed; a failed write anywhere in it ends the run with
    // exit 1.
    if (!night.log.Close()) {
        os::FatalExit(Format(" Cannot write %s \n", night.log.Path().c_str()), 1, 5.0);
    }
    os::ConsoleWrite("\n Done with FTP_SkyPlot \n");
    os::SleepMs(2000.0);
    // Failed charts were named as they happened; the count only changes the exit code to 3.
    if (night.chartsNotWritten > 0) {
        os::ConsoleWrite(Format("\n %d chart(s) could not be written (named above) \n", night.chartsNotWritten));
        return kChartNotWrittenExit;
    }
    return 0;
}

}  // namespace skyplot
