// The scheduler's upload: the controller's upload-and-verify routine with the scheduler's key
// lookup, its quiet move, and the transfer shown in the upload label and progress bar. The
// window is only repainted while a transfer runs: handling its events there could start a
// timer's handler inside the upload.
#include <filesystem>
#include <memory>

#include "lib/station/ftp_progress.h"
#include "lib/station/log.h"
#include "scheduler/quiet_files.h"
#include "scheduler/submission.h"

namespace fs = std::filesystem;

namespace scheduler {

station::UploadOutcome UploadZip(const std::string& station, const std::string& zipPath, DuskwatchView& view,
                                        const station::KeyLineLookup& keyLine) {
    view.SetVisible("Label3", true);
    view.SetVisible("ProgressBar1", true);
    view.SetCaption("Test", "Uploading to FTP");
    view.Repaint();

    // The bar's range, kept between the events that set its parts.
    struct Bar {
        int64_t minimum = 0, maximum = 100, position = 0;
    };
    auto bar = std::make_shared<Bar>();
    station::FtpProgressDisplay display;
    display.setLabel = [&view](const std::string& text) { view.SetCaption("Label3", text); };
    display.setMinimum = [&view, bar](int64_t value) {
        bar->minimum = value;
        view.SetProgress("ProgressBar1", bar->minimum, bar->maximum, bar->position);
    };
    display.setMaximum = [&view, bar](int64_t value) {
        bar->maximum = value;
        view.SetProgress("ProgressBar1", bar->minimum, bar->maximum, bar->position);
    };
    display.setPosition = [&view, bar](int64_t value) {
        bar->position = value;
        view.SetProgress("ProgressBar1", bar->minimum, bar->maximum, bar->position);
    };
    display.processEvents = [&view] { view.Repaint(); };

    station::UploadOptions options;
    options.findLine = keyLine;
    options.progress = &display;
    options.moveFile = [](const std::string& file, const std::string& folder) {
        MoveFilesQuiet(file, folder);
        std::error_code ec;
        return fs::exists(file, ec) ? 1 : 0;
    };
    const station::UploadOutcome outcome = zipPath.empty() ? station::UploadLeftovers(station, options)
                                                              : station::UploadSubmission(station, zipPath, options);

    view.SetVisible("Label3", false);
    view.SetVisible("ProgressBar1", false);
    view.Repaint();
    return outcome;
}

}  // namespace scheduler
