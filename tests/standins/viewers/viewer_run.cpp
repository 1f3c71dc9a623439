#include "tests/standins/viewers/viewer_run.h"

#include "base/console.h"
#include "common/console/dialogs.h"
#include "lib/confirmation/night_file.h"
#include "lib/confirmation/night_folder.h"
#include "tests/standins/standin_kit/standin_kit.h"
#include "tests/standins/viewers/live_sky.h"
#include "tests/standins/viewers/still_view.h"

namespace standin_viewers {
namespace {

int Binglance(const std::vector<std::string>& args) {
    std::string path = args.empty() ? "" : args[0];
    // With no argument or an empty one, the FF file dialog is asked for a path; if it gives none,
    // nothing is shown.
    if (path.empty()) common::console::SelectFFfile(path);
    if (path.empty()) {
        os::ConsoleWrite(" binglance: no FF file chosen: nothing to show\n");
        return kExitNothingToShow;
    }
    return ShowFFFile("binglance", path);
}

// The night's first track, shown over its FF file.
int KolvarInspect(const std::vector<std::string>& args) {
    // "-c" is recognised only as the first argument; without it, the first argument itself is the
    // folder or file.
    const size_t at = !args.empty() && args[0] == "-c" ? 1 : 0;  // "-c <folder>" from a session run
    const std::string given = args.size() > at ? args[at] : "";
    const std::string detections = NightDetectionFile(given);
    confirmation::NightFile night;
    // A missing detection file and one that fails to open give the same message.
    if (detections.empty() || !night.Open(detections)) {
        os::ConsoleWrite(" Kolvar_inspect: no detection file in \"" + given + "\": nothing to show\n");
        return kExitNothingToShow;
    }
    const confirmation::NightFolder folder = confirmation::FindNightFolder(detections, night.FFFolder());
    const std::vector<std::string> names = confirmation::FFNamesOf(detections);
    // Only the first FF name of the detection file is ever shown, joined to the FF folder found;
    // the finder's own message is printed when it finds no folder.
    if (folder.ffFolder.empty() || names.empty()) {
        os::ConsoleWrite(" Kolvar_inspect: " + detections + " has no track to show\n" + folder.message);
        return kExitNothingToShow;
    }
    return ShowFFFile("Kolvar_inspect", folder.ffFolder + names.front());
}

}  // namespace

int RunViewer(const std::string& name, const std::vector<std::string>& args) {
    // The call is recorded before the name is checked, so even an unknown name leaves a record.
    if (std::optional<int> code = standin::StartCall(name, args)) return *code;
    if (name == "binglance") return Binglance(args);
    if (name == "Kolvar_inspect") return KolvarInspect(args);
    if (name == "scope812") return ShowLiveSky(name, "Sensoray 812 board", 480, 640, 29.97);
    if (name == "scope817") return ShowLiveSky(name, "Sensoray 817 grabber", 480, 640, 29.97);
    os::ConsoleWrite(" " + name + ": no viewer of that name\n");
    return kExitNothingToShow;
}

}  // namespace standin_viewers
