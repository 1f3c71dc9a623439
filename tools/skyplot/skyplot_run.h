#pragma once
// SkyPlot: draws the tracks of an FTPdetectinfo file on 2048 x 2048 gnomonic star charts, each
// track point coloured by the track's apparent angular speed: the sporadic tracks about the
// zenith at three times of the night (before 10 PM, about midnight, after 2 AM) and about the
// celestial pole, and each active shower's tracks about its radiant. The charts (BMP, written
// only when a track is drawn on them) and the track log land beside the detection file.
//
//   SkyPlot [mode [magnitude-limit [extent-degrees [FTPdetectinfo]]]]
//
// mode: 1 all charts, 2 shower charts, 3 zenith charts, 4 pole chart; negative: the same, black
// on white. Missing arguments are asked for (console, input script, or an input box when there
// is only a display); with nobody to answer the program ends at once.
// Needs STARS8TH_VBVRI.txt and IMOcalendar.txt in the working folder, and CameraSites.txt in the
// detection file's CAL folder.
// Exit codes: 0 done (also for a file without tracks: no chart); 1 a failure of the program's
// own (no answer, a cancelled dialog, an extent of 0 or less, the log or the star catalogue
// cannot be opened); 3 a chart could not be written (named; the other charts are made);
// the library readers' codes (2: the camera is not in CameraSites.txt).
#include <string>
#include <vector>

namespace skyplot {

constexpr double kVersion = 2.30;
constexpr int kChartNotWrittenExit = 3;

int RunSkyPlot(const std::vector<std::string>& args);

}  // namespace skyplot
