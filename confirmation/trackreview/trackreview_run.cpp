/*
 * Opens the detection file, finds its FF folder, then walks the tracks. For each track it loads
 * the FF file, builds the line mask and sky association, and redraws and replays the track until a
 * key other than a level or toggle key moves on. The display is made from the first FF file that
 * loads, and the shower calendar is read once at that point, for that track's date. View and level
 * settings carry over from track to track.
 */
#include "confirmation/trackreview/trackreview_run.h"

#include <cstdio>
#include <memory>
#include <optional>

#include "common/console/dialogs.h"
#include "common/showers/showers.h"
#include "lib/confirmation/banner.h"
#include "lib/confirmation/display.h"
#include "lib/confirmation/ff_view.h"
#include "lib/confirmation/levels.h"
#include "lib/confirmation/line_mask.h"
#include "lib/confirmation/night_file.h"
#include "lib/confirmation/night_folder.h"
#include "lib/confirmation/track_sky.h"
#include "platform/kit/input.h"
#include "platform/kit/window.h"
#include "base/fatal.h"
#include "base/files.h"
#include "base/console.h"
#include "common/text/format.h"

using common::detections::FTPMeteorRecord;
using common::showers::IMO_SHOWER_SLOTS;
using common::showers::IMOshowerRecord;
using common::showers::ReadIMOcalendar;

namespace trackreview {

int RunTrackreview(const std::vector<std::string>& args) {
    confirmation::PrintBanner("  Meteor Station Review Detectinfo  %4.2f ");
    std::string path;
    if (!args.empty())
        path = args[0];
    else
        common::console::SelectFTPdetectinfoFile(path);
    confirmation::NightFile night;
    if (!night.Open(path)) {
        char message[2048];
        std::snprintf(message, sizeof message,
                      " Cannot open FTP detection log file %s for reading \n", path.c_str());
        // Exits with code 1, the code the header lists for an unreadable detection file.
        os::FatalExit(message, 1, 15.0);
    }
    // An empty ffFolder ends the run with the folder's message; otherwise that message is printed
    // as information.
    const confirmation::NightFolder folder = confirmation::FindNightFolder(path, night.FFFolder());
    if (folder.ffFolder.empty()) os::FatalExit(folder.message, 1, 15.0);
    os::ConsoleWrite(folder.message);
    const std::string& ffFolder = folder.ffFolder;
    std::string why;
    // A failed JPEGs folder only gives a warning, since the review writes nothing into it.
    if (!os::MakeFolders(ffFolder + "JPEGs", &why)) {
        os::ConsoleWrite(common::text::Format(" WARNING: cannot create %sJPEGs: %s\n", ffFolder.c_str(), why.c_str()));
    }
    os::ConsoleWrite(common::text::Format(" Reading %d tracks from the FTPdetectinfo file\n\n\n", night.Count()));

    confirmation::Display display(confirmation::Program::Review);
    confirmation::FFView ff;
    confirmation::TrackSky sky;
    IMOshowerRecord showers[IMO_SHOWER_SLOTS] = {};
    int32_t showerCount = 0;
    int32_t white = 255, black = 0;
    confirmation::ViewSettings view;
    auto track = std::make_unique<FTPMeteorRecord>();
    double jd = 0.0;
    // Next fills both track and jd. number counts every track read, skipped ones included, so
    // "Showing n of m" stays in step with the file.
    for (int32_t number = 1; night.Next(*track, jd); ++number) {
        confirmation::PrintSeparator();
        os::ConsoleWrite(common::text::Format("\n Showing %5i of %5i \n", number, night.Count()));
        if (!confirmation::NightFile::BareFFName(track->ffName)) {
            os::ConsoleWrite(common::text::Format(" ERROR: \"%s\" is no bare FF file name: the track is not shown\n",
                                                  track->ffName.c_str()));
            continue;
        }
        // A bad file is left as it is: this program changes nothing.
        const int32_t rows = display.Created() ? display.Layout().fullRes.height : 0;
        const int32_t cols = display.Created() ? display.Layout().fullRes.width : 0;
        if (!ff.Load(ffFolder + track->ffName, false, rows, cols, &why)) {
            os::ConsoleWrite(common::text::Format(" %s: the track is not shown\n", why.c_str()));
            continue;
        }
        confirmation::PrintTrackSummary(*track);
        // Only the first loaded track creates the display and reads the calendar. Later tracks
        // reuse both, so the shower list is the one for that first track's jd.
        if (!display.Created()) {
            display.Create(ff.Rows(), ff.Cols());
            showerCount = ReadIMOcalendar(jd, showers);
            display.DrawShowerList(showers, showerCount);
        }
        // With zero or negative segments, both ends of the mask line come from point 0.
        const int32_t last = track->segments > 0 ? track->segments - 1 : 0;
        const confirmation::TrackLineMask mask = confirmation::BuildTrackLineMask(
            track->rho, track->phi, static_cast<int32_t>(track->row[0]),
            static_cast<int32_t>(track->column[0]), static_cast<int32_t>(track->row[last]),
            static_cast<int32_t>(track->column[last]), ff.Rows(), ff.Cols());
        // sky is reused across tracks, so its shower index is reset to -1 before SkyForTrack runs
        // for this one.
        sky.shower = -1;
        confirmation::SkyForTrack(*track, jd, night.CALFolder(), showers, showerCount, display, sky);
        for (;;) {
            // While no key waits, the track is redrawn and replayed, with KeyHit passed to Replay
            // as its stop test.
            std::optional<int> key = kit::ReadKey();
            if (!key) {
                display.DrawMaxPixel(ff, mask, view, sky.calFound ? sky.cal.get() : nullptr, *track);
                display.Replay(ff, *track, jd, mask, view.contrast, [] { return kit::KeyHit(); });
                if (track->segments <= 0) kit::Pause(30.0);
                continue;
            }
            // Level keys change white and black and rebuild the contrast, and T, L and S toggle
            // points, lines and stars. Any other key ends this track, so ENTER, BACKSPACE and
            // digits all move on.
            if (confirmation::ApplyLevelKey(*key, white, black)) {
                view.contrast = confirmation::BuildContrast(white, black);
            } else if (*key == 'T' || *key == 't') {
                view.points = !view.points;
            } else if (*key == 'L' || *key == 'l') {
                view.lines = !view.lines;
            } else if (*key == 'S' || *key == 's') {
                view.stars = !view.stars;
            } else {
                break;  // the next track
            }
        }
    }
    display.Close();
    os::ConsoleWrite("\n Done with processing \n");
    kit::Pause(2000.0);
    return 0;
}

}  // namespace trackreview
