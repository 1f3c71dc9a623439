/*
 * Runs the live viewer. It opens the 2255 device through an SDK backend chosen from the
 * environment and sets up four channels from the DonglesConfig settings. It then opens a full-size
 * window for the selected channel and a mosaic window. Each loop pass handles one key and polls
 * until some channel reports state 3. It draws the ready frames into the mosaic, and the selected
 * one into the highlighted window, then returns their buffers. Capture ends on the stop keys,
 * after 12 hours, or after 10 seconds without a ready frame.
 */
#include "capture/scope2255/scope2255_run.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <memory>
#include <optional>
#include <vector>

#include "lib/capture_display/live_view.h"
#include "lib/capture_display/mosaic_tiles.h"
#include "lib/capture/exit_codes.h"
#include "capture/scope2255/selection.h"
#include "common/station/capture_settings.h"
#include "common/text/text_lines.h"
#include "platform/grabbers/s2255/device_2255.h"
#include "platform/grabbers/s2255/s2255_choice.h"
#include "platform/kit/input.h"
#include "platform/kit/window.h"
#include "base/clock.h"
#include "base/console.h"
#include "base/fatal.h"
#include "base/files.h"
#include "base/local_time.h"

using common::station::CaptureSettings;
using common::station::ReadSettings2255;

namespace scope2255 {
namespace {

using common::text::Format;
namespace s2255 = grabbers::s2255;

constexpr double kRunSeconds = 43200.0;
constexpr double kNoFrameSeconds = 10.0;
const kit::Colour kWhite{255, 255, 255};

std::string LocalText() {
    os::LocalTime t = os::LocalTimeNow();
    return Format("%04d_%02d_%02d  %02d:%02d:%02d", t.year, t.month, t.day, t.hour, t.minute, t.second);
}

std::unique_ptr<kit::Window> TitledWindow(int width, int height, int x, int y, const std::string& title) {
    auto window = std::make_unique<kit::Window>(width, height, x, y);
    window->ChangeTitle(title);
    window->SetFont(14, "ARIEL");
    window->BringToFront();
    return window;
}

}  // namespace

int RunScope2255(const std::vector<std::string>& /*args*/) {
    capture::Snapshots snapshots(capture::SnapshotBase(os::ProgramFolder() + "scope2255"));
    std::string problems;
    std::unique_ptr<s2255::S2255Sdk> sdk =
        s2255::MakeS2255Sdk(s2255::S2255BackendFromEnvironment(), {1, 2, 3, 4}, &problems);
    if (!problems.empty()) os::ConsoleWrite(" ===> Simulated 2255 settings: " + problems);

    s2255::S2255Handle handle = 0;
    const int32_t found = s2255::Open2255Device(*sdk, handle);
    if (found == 0) os::FatalExit(" ====> ERROR: No video digitizer device 2255 found on this computer\n", capture::kExitNo2255, 0.0);
    // Anything but an opened device count (the kit's error count, 999 for a device that would not
    // open) leaves no device to view.
    if (found < 1 || found == 999)
        os::FatalExit(Format(" ====> ERROR: Video digitizer device 2255 found but it could not be opened (code %d)\n", found),
                      capture::kExitNo2255, 0.0);

    CaptureSettings settings;
    ReadSettings2255(settings, os::ProgramFolder() + "DonglesConfig");
    std::array<s2255::Channel2255, 4> channels;
    for (int c = 0; c < 4; ++c) {
        // A positive code ends the program with a per-channel exit code; channel 3 gives
        // kExitChannel1Setup + 2.
        int32_t code = s2255::videoChannelSetup2255(*sdk, c, settings, handle, channels[static_cast<size_t>(c)], os::ConsoleWrite);
        if (code > 0)
            os::FatalExit(Format(" ====> ERROR: Unable to set up video channel %d error code %d\n", c + 1, code),
                          capture::kExitChannel1Setup + c, 0.0);
    }
    // Windows and buffers are all sized from channel 0's frame. Each selected frame is copied as
    // rows x cols bytes.
    const int rows = channels[0].rows, cols = channels[0].cols;

    {
        auto highlighted = TitledWindow(cols, rows, 0, 0, "Video Camera Highlighted");
        auto mosaicWindow = TitledWindow(cols, rows, cols + 1, 0, "Video Camera Mosaic");
        kit::SetConsoleTitle("Eyepiece Console Window");
        kit::MoveConsole(0, rows + 1, cols, 300);
        kit::BringConsoleToFront();
        // selected is 1-based (1 to 4, as NextSelection returns); the mosaic takes it 0-based.
        int selected = 1;
        const capture::MosaicLayout layout = capture::FourTileMosaic(rows, cols);
        std::vector<uint8_t> mosaic(static_cast<size_t>(layout.Rows()) * static_cast<size_t>(layout.Cols()), 0);
        // The frame last shown at full size: what a snapshot saves (black before the first).
        std::vector<uint8_t> shown(static_cast<size_t>(rows) * static_cast<size_t>(cols), 0);
        kit::Image image;

        for (auto& c : channels) s2255::videoStartContinuousCapture2255(*sdk, c, os::ConsoleWrite);
        os::ConsoleWrite(" Enter CTRL-P twice anytime to stop capture \n\n");
        const double start = os::ClockSeconds();
        double lastMosaic = start, passEnd = start;
        capture::StopKeys stop;
        std::string time = LocalText();

        for (bool running = true; running;) {
            // At most one key is read per pass. CTRL-R requests a snapshot, every key goes through
            // NextSelection, and the stop keys end the loop before any polling.
            if (std::optional<int> key = kit::ReadKey()) {
                if (*key == capture::kViewerKeyCtrlR) snapshots.Request();
                selected = NextSelection(selected, *key);
                if (stop.OnKey(*key, os::ConsoleWrite)) break;
            }
            std::array<int32_t, 4> state{};
            // Polls all four channels every half millisecond until any reports state 3. The
            // 10-second limit counts from the end of the previous pass.
            for (;;) {
                bool any = false;
                for (int c = 0; c < 4; ++c) {
                    state[static_cast<size_t>(c)] = s2255::videoCheckGrab2255(*sdk, channels[static_cast<size_t>(c)], os::ConsoleWrite);
                    any = any || state[static_cast<size_t>(c)] == 3;
                }
                if (any) break;
                if (os::ClockSeconds() - passEnd > kNoFrameSeconds) {
                    os::ConsoleWrite(" ====> videoCheckGrab2255: No frame grab complete signal for 10 seconds\n");
                    os::ConsoleWrite("\n Stopping capture\n");
                    running = false;
                    break;
                }
                os::SleepMs(0.5);
            }
            if (!running) break;
            // Only channels in state 3 are drawn and dequeued. The selected frame is copied into
            // shown before its buffer goes back, so a snapshot still has it.
            for (int c = 0; c < 4; ++c) {
                if (state[static_cast<size_t>(c)] != 3) continue;
                s2255::Channel2255& ch = channels[static_cast<size_t>(c)];
                const uint8_t* frame = s2255::CurrentFrame2255(ch);
                capture::UpdateMosaicTile(layout, c, frame, selected - 1, mosaic.data());
                if (c + 1 == selected) {
                    std::copy(frame, frame + shown.size(), shown.begin());
                    image.FillFromGrey(shown.data(), cols, rows);
                    highlighted->DrawImage(image, 0, 0);
                    highlighted->SetPen(kWhite);
                    highlighted->DrawString(10, 10, time);
                }
                s2255::DequeueBuffer2255(*sdk, ch, os::ConsoleWrite);
            }
            const double now = os::ClockSeconds();
            // Redraws the mosaic when the whole-second part of the clock changes: 12.9 then 13.1
            // redraws, 13.1 then 13.8 does not.
            if (std::floor(now) != std::floor(lastMosaic)) {
                image.FillFromGrey(mosaic.data(), layout.Cols(), layout.Rows());
                mosaicWindow->DrawImage(image, 0, 0);
                lastMosaic = now;
            }
            if (snapshots.Due()) snapshots.Take(shown.data(), rows, cols, os::ConsoleWrite);
            // Refreshed after drawing, so the overlay shows the time from the end of the previous
            // pass.
            time = LocalText();
            // 43200 seconds is 12 hours from start.
            if (now - start > kRunSeconds) break;
            passEnd = os::ClockSeconds();
        }
        // Stops every channel and closes the device before the block ends and destroys both
        // windows.
        for (auto& c : channels) s2255::StopContinuousCapture2255(*sdk, c, os::ConsoleWrite);
        sdk->S2255_DeviceClose(handle);
    }
    os::ConsoleWrite(" Done with Processing - enter CTRL-C \n");
    // Pauses 5 seconds, then returns exit code 0.
    os::SleepMs(5000.0);
    return 0;
}

}  // namespace scope2255
