/*
 * Runs the single-dongle live viewer. RunScopeusb builds the video kit and picks a device: the
 * operator's answer chooses a DonglesConfig line, and that line names the device. It sets the
 * device up and hands it to a Viewer. Viewer::Run opens a frame window and a bar window, then
 * loops: read a key, wait for a new frame, draw it with the local time, take any pending snapshot,
 * and every eighth frame redraw the focus bar from the sum of the last eight grey frames. Keys are
 * also read while waiting, so the stop and snapshot keys still work when frames stall.
 */
#include "capture/scopeusb/scopeusb_run.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <vector>

#include "lib/capture_display/live_view.h"
#include "lib/capture/argument_reader.h"
#include "capture/scopeusb/focus.h"
#include "common/station/capture_settings.h"
#include "common/text/text_lines.h"
#include "platform/grabbers/video/dongle_device.h"
#include "platform/grabbers/video/video_choice.h"
#include "platform/kit/input.h"
#include "platform/kit/input_script.h"
#include "platform/kit/window.h"
#include "base/clock.h"
#include "base/console.h"
#include "base/fatal.h"
#include "base/files.h"
#include "base/local_time.h"

using common::station::CaptureDeviceSlots;
using common::station::CaptureSettings;
using common::station::ReadDonglesConfig;

namespace scopeusb {
namespace {

using common::text::Format;
using grabbers::video::DongleDevice;
using grabbers::video::VideoKit;

// Twelve hours, counted by TimeUp from start_.
constexpr double kRunSeconds = 43200.0;
constexpr double kWaitReportSeconds = 10.0;
const kit::Colour kWhite{255, 255, 255};

// Any non-empty ORVI_INPUT_SCRIPT counts as scripted; the device number then comes from the
// script, and the final ENTER is awaited.
bool Scripted() {
    const char* script = std::getenv("ORVI_INPUT_SCRIPT");
    return script != nullptr && *script != '\0';
}

std::string LocalText() {
    os::LocalTime t = os::LocalTimeNow();
    return Format("%04d_%02d_%02d  %02d:%02d:%02d", t.year, t.month, t.day, t.hour, t.minute, t.second);
}

// The device line the operator picks when the computer has several devices.
int AskDeviceLine(int count) {
    const std::string prompt = "\a There is more than one video device on this computer, select number: ";
    for (;;) {
        // A scripted answer that is out of range is dropped without a message, and the next answer
        // is asked for.
        if (Scripted()) {
            const int n = std::atoi(kit::NextScriptAnswer(prompt).c_str());
            if (n >= 0 && n < count) return n;
            continue;
        }
        // A word that is no number is said and asked again, as a number out of range is.
        capture::ArgumentReader read({}, 15.0);
        const int n = read.Int(prompt, "the device number");
        if (!read.Refusal().empty()) os::ConsoleWrite(read.Refusal());
        else if (n >= 0 && n < count) return n;
    }
}

class Viewer {
public:
    Viewer(VideoKit& kit, DongleDevice& device, std::string snapshotBase)
        : kit_(kit), device_(device), snapshots_(std::move(snapshotBase)) {}

    void Run();

private:
    // Waits for the device's next frame, reading keys meanwhile (a line every 10 s while none
    // comes); false when the viewer is to stop.
    bool NextFrame();
    // One waiting key; false when it stops the viewer.
    bool Key(int key);
    bool TimeUp() const { return os::ClockSeconds() - start_ > kRunSeconds; }

    VideoKit& kit_;
    DongleDevice& device_;
    capture::Snapshots snapshots_;
    capture::StopKeys stop_;
    std::unique_ptr<kit::Window> frameWindow_, barWindow_;
    std::vector<uint8_t> grey_, bar_;
    std::vector<int32_t> sum_;
    kit::Image image_;
    double start_ = 0.0;
    int width_ = 0;
};

bool Viewer::Key(int key) {
    if (key == capture::kViewerKeyCtrlR) snapshots_.Request();
    // Every key, CTRL-R included, goes to stop_, and stop_'s answer alone decides whether to stop;
    // CTRL-R also requests a snapshot, which Run takes after the next frame is drawn.
    return !stop_.OnKey(key, os::ConsoleWrite);
}

bool Viewer::NextFrame() {
    // Reports count from entry into the wait, so 25 s of waiting prints two lines, one at 10 s and
    // one at 20 s.
    double lastReport = os::ClockSeconds();
    while (!kit_.IsFrameNew(device_.deviceNumber)) {
        // Keys are read while waiting, so a stalled device can still be stopped, and a CTRL-R read
        // here is requested before the frame that ends the wait is drawn.
        if (std::optional<int> key = kit::ReadKey(); key && !Key(*key)) return false;
        if (TimeUp()) return false;
        const double now = os::ClockSeconds();
        if (now - lastReport >= kWaitReportSeconds) {
            lastReport = now;
            os::ConsoleWrite(Format(" ====> No frame from video device %d for %d seconds: still waiting (CTRL-P twice to stop)\n",
                       device_.deviceNumber, static_cast<int>(kWaitReportSeconds)));
        }
        os::SleepMs(1.0);
    }
    // grey_ must already hold rows x cols bytes; Run sizes it before the first call.
    grabbers::video::ReadDongleFrame(kit_, device_);
    grabbers::video::DongleGreyFrame(device_, grey_.data());
    return true;
}

void Viewer::Run() {
    const int rows = device_.rows, cols = device_.cols;
    width_ = kit::DesktopSize().width;
    frameWindow_ = std::make_unique<kit::Window>(cols, rows, 0, 0);
    frameWindow_->ChangeTitle("Single Frame of Video Feed");
    frameWindow_->BringToFront();
    // The bar window spans the desktop width and sits 30 pixels below the frame window.
    barWindow_ = std::make_unique<kit::Window>(width_, 70, 0, rows + 30);
    barWindow_->ChangeTitle("Focus Bar");
    barWindow_->BringToFront();
    kit::SetConsoleTitle("Eyepiece Console Window");
    kit::MoveConsole(cols, 0, width_ - cols, rows);
    kit::BringConsoleToFront();
    grey_.assign(static_cast<size_t>(rows) * static_cast<size_t>(cols), 0);
    bar_.assign(static_cast<size_t>(width_) * 70, 0);
    sum_.assign(grey_.size(), 0);
    start_ = os::ClockSeconds();

    // If the viewer is stopped before any frame arrives, nothing is drawn.
    if (!NextFrame()) return;
    image_.FillFromGrey(grey_.data(), cols, rows);
    frameWindow_->DrawImage(image_, 0, 0);
    frameWindow_->SetPen(kWhite);
    frameWindow_->SetFont(48, "ARIEL");
    // For a 640 x 480 frame the title starts at (200, 160).
    frameWindow_->DrawString(cols / 2 - 120, rows / 3, "Eyepiece");
    frameWindow_->SetFont(16, "ARIEL");

    os::ConsoleWrite(" Enter CTRL-R for a snapshot saved as a BMP \n\n");
    os::ConsoleWrite(" Enter CTRL-P twice anytime to stop capture \n\n");
    // Restarted so that the 12 hours count from the first frame shown.
    start_ = os::ClockSeconds();
    for (long j = 0;; ++j) {
        // The time is read before the wait for the frame, so the stamp can be earlier than the
        // frame it is drawn on.
        const std::string time = LocalText();
        if (TimeUp()) return;
        if (std::optional<int> key = kit::ReadKey(); key && !Key(*key)) return;
        if (!NextFrame()) return;
        image_.FillFromGrey(grey_.data(), cols, rows);
        frameWindow_->DrawImage(image_, 0, 0);
        frameWindow_->DrawString(20, 10, time);
        // The snapshot is taken from grey_ just after it is drawn, so it shows the frame on
        // screen.
        if (snapshots_.Due()) snapshots_.Take(grey_.data(), rows, cols, os::ConsoleWrite);
        // Pass j % 8 == 0 restarts the sum and passes 1 to 7 add to it, so at j % 8 == 7 sum_
        // holds eight frames (at most 8 x 255 = 2040 per pixel); the bar is therefore redrawn at
        // passes 7, 15, 23 and so on.
        if (j % 8 == 0) {
            for (size_t p = 0; p < grey_.size(); ++p) sum_[p] = grey_[p];
        } else {
            for (size_t p = 0; p < grey_.size(); ++p) sum_[p] += grey_[p];
        }
        if (j % 8 == 7) {
            DrawFocusBar(FocusBar(FocusMeasure(sum_.data(), rows, cols), width_), width_, bar_.data());
            // image_ is reused for the bar; the next pass refills it from grey_ before drawing the
            // frame.
            image_.FillFromGrey(bar_.data(), width_, 70);
            barWindow_->DrawImage(image_, 0, 0);
        }
    }
}

}  // namespace

int RunScopeusb(const std::vector<std::string>& /*args*/) {
    const std::string base = capture::SnapshotBase(os::ProgramFolder() + "scopeusb");
    std::string problems;
    std::unique_ptr<VideoKit> kit = grabbers::video::MakeVideoKit(grabbers::video::VideoBackendFromEnvironment(), &problems);
    if (!problems.empty()) os::ConsoleWrite(" ===> Simulated video device settings: " + problems);
    kit->SetVerbose(true);
    const int count = kit->ListDevices();
    if (count <= 0) os::FatalExit(" ====> ERROR: No video digitizer device found on this computer\n", 1, 15.0);
    const int line = count > 1 ? AskDeviceLine(count) : 0;

    CaptureSettings settings;
    ReadDonglesConfig(settings, os::ProgramFolder() + "DonglesConfig");
    // The typed number picks a device line; that line must name a device of this computer.
    const int deviceNumber = line < CaptureDeviceSlots ? settings.deviceIndex[static_cast<size_t>(line)] : -1;
    if (deviceNumber < 0 || deviceNumber >= count)
        os::FatalExit(Format(" ====> ERROR: Device line %d of DonglesConfig.txt names video device %d, which is not one"
                             " of the %d video devices of this computer\n",
                             line, deviceNumber, count),
                      1, 15.0);
    kit->NameCamera(deviceNumber, settings.camera[static_cast<size_t>(line)]);
    DongleDevice device;
    // A set-up result of 0 ends the run with code 1.
    if (grabbers::video::videoDeviceSetup(*kit, device, settings, deviceNumber, os::ConsoleWrite) == 0)
        os::FatalExit(" ====> ERROR: Unable to set up video device \n", 1, 15.0);

    {
        // The viewer and its windows are destroyed at the end of the block, after the device is
        // stopped and before the Done line.
        Viewer viewer(*kit, device, base);
        viewer.Run();
        kit->StopDevice(deviceNumber);
    }
    os::ConsoleWrite(" Done with Processing - enter CR \n");
    // Somebody at the console (or the script) presses ENTER; nobody there: the viewer just ends.
    if (Scripted() || isatty(STDIN_FILENO)) {
        // Waits for key code 13, the carriage return the message asks for; any other key is
        // ignored.
        while (kit::GetKey() != 13) {
        }
    }
    return 0;
}

}  // namespace scopeusb
