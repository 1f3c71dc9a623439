/*
 * Draws the simulated sky live, but only when ORVI_GRABBER is "simulated". A one-camera sky source
 * is built from the environment's sky settings with the caller's size and rate. A loop then
 * renders the newest due frame into a grey image and the window, or sleeps until the next frame,
 * until a key is read.
 */
#include "tests/standins/viewers/live_sky.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "base/console.h"
#include "platform/grabbers/sky/sky_config.h"
#include "platform/grabbers/sky/sky_source.h"
#include "platform/kit/image.h"
#include "platform/kit/input.h"
#include "platform/kit/window.h"
#include "tests/standins/viewers/viewer_run.h"

namespace standin_viewers {

int ShowLiveSky(const std::string& title, const std::string& board, int rows, int cols, double frameRate) {
    const char* grabber = std::getenv("ORVI_GRABBER");
    // An unset variable or any other value ends at once with kExitNoBoard.
    if (grabber == nullptr || std::string(grabber) != "simulated") {
        os::ConsoleWrite(" ====> ERROR: " + title + ": no " + board +
                         " to view: real boards are not driven here; set ORVI_GRABBER=simulated to view the"
                         " simulated board's sky\n");
        return kExitNoBoard;
    }
    grabbers::sky::SkyConfig config = grabbers::sky::ApplySkyEnvironment(grabbers::sky::SkyConfig{});
    config.rows = rows;
    config.cols = cols;
    config.frameRate = frameRate;
    config.cameras = {1};
    config.truthLogPath.clear();  // the night's truth log is the capture's alone
    grabbers::sky::SkySource sky(config);

    kit::Window window(cols, rows, 0, 0);
    window.ChangeTitle(title);
    window.BringToFront();
    os::ConsoleWrite(" " + title + ": the live view of the simulated " + board + "; any key ends it\n");
    std::vector<uint8_t> frame(static_cast<size_t>(rows) * static_cast<size_t>(cols));
    kit::Image image;
    int64_t shown = -1;
    while (!kit::ReadKey()) {
        const int64_t due = sky.DueFrame();
        // Only the newest due frame is drawn: if frames 3 to 5 fell due during a draw, only 5 is
        // rendered and 3 and 4 are skipped.
        if (due > shown) {
            sky.RenderFrame(0, due, frame.data());
            image.FillFromGrey(frame.data(), cols, rows);
            window.DrawImage(image, 0, 0);
            shown = due;
        } else {
            // The wait until the next frame is held between 1 and 10 ms so keys are still read
            // often; at 29.97 frames per second a 33 ms wait becomes 10.
            kit::Pause(std::clamp(sky.SecondsUntilFrame(shown + 1) * 1000.0, 1.0, 10.0));
        }
    }
    // shown + 1 counts frames up to the last one drawn, skipped frames included.
    os::ConsoleWrite(" " + title + ": " + std::to_string(shown + 1) + " frames shown\n");
    return 0;
}

}  // namespace standin_viewers
