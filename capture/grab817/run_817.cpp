/*
 * Runs grab817. It reads the arguments, makes the 817 kit, fills the shared session's settings and
 * hooks, and runs the capture session on a Device817. Once the log is open, the hooks make the
 * backup folder, set up the device and create the windows. Keys and frames then drive Display817,
 * the archive step copies one FF file per camera, and the release hook closes the device and
 * windows once. Display817 keeps a mosaic of every channel and a large view of one selected
 * channel, chosen with the keypad or by auto scan.
 */
#include "capture/grab817/run_817.h"

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "lib/capture_display/capture_windows.h"
#include "lib/capture_display/mosaic_tiles.h"
#include "lib/capture/exit_codes.h"
#include "capture/grab817/args_817.h"
#include "capture/grab817/device_817.h"
#include "capture/grab817/ff_backup.h"
#include "capture/grab817/texts_817.h"
#include "lib/capture/sensoray_words.h"
#include "lib/capture/session.h"
#include "common/text/text_lines.h"
#include "platform/grabbers/s817/s817_choice.h"
#include "platform/kit/input.h"
#include "platform/kit/window.h"
#include "base/clock.h"
#include "base/console.h"
#include "base/fatal.h"
#include "base/files.h"

namespace grab817 {
namespace {

using common::text::Format;
namespace s817 = grabbers::s817;
constexpr double kFatalPause = 15.0;

// Window sizes and positions are fixed pixels, except the commands and console windows, which take
// the rest of the desktop's width and height.
capture::CaptureWindowLayout Layout817() {
    const kit::Size desktop = kit::DesktopSize();
    capture::CaptureWindowLayout l;
    l.consoleTitle = "Eyepiece Console Window";
    l.selected = {640, 480, 0, 0};
    l.mosaic = {640, 480, 641, 0};
    l.commands = {desktop.width - 1280, 480, 1282, 0};
    l.commandsFillWidth = desktop.width - 1290;
    l.console = {640, desktop.height - 525, 0, 500};
    l.legendFontSize = 20;
    l.legend = {{20, 50, "NUM LOCK on to use numeric keypad"},    {20, 100, "To select hi-res camera displayed"},
                {20, 130, "    2-down, 4-left. 6-right, 8-up"},    {20, 160, "    5-home, 1357-diagonal shifts"},
                {20, 200, "    0-back to auto scan every 5 sec"}, {20, 260, "Enter CTRL-P twice to stop capture"}};
    return l;
}

class Display817 {
public:
    // Before the capture, channel 0 and every mosaic tile are drawn from the device's starting
    // buffers, under a pending banner.
    explicit Display817(Device817& device) : device_(device), windows_(Layout817()) {
        mosaic_.assign(static_cast<size_t>(layout_.Rows()) * layout_.Cols(), 0);
        windows_.ShowSelected(device_.Newest(0));
        windows_.SelectedBanner(180, 160, "CAPTURE PENDING");
        for (int c = 0; c < Device817::kChannels; ++c) capture::UpdateMosaicTile(layout_, c, device_.Newest(c), 0, mosaic_.data());
        windows_.ShowMosaic(mosaic_.data());
    }
    // Keys other than digits are ignored. 0 returns to auto scan, any other digit moves the
    // selection with KeypadSelection, and digit_ forces a redraw at the next frame.
    void Key(int key) {
        if (key < '0' || key > '9') return;
        if (key == '0') {
            autoScan_ = true;
        } else {
            autoScan_ = false;
            selection_ = KeypadSelection(selection_, key);
        }
        digit_ = true;
    }
    void Started() {
        windows_.SelectedBanner(180, 160, "CAPTURE STARTED");
        lastRedraw_ = os::ClockSeconds();
        kit::BringConsoleToFront();
    }
    void Frame(int stream, int32_t counter) {
        // Each channel's tile is refreshed on that channel's frames 0, 150, 300 and so on.
        if (counter % 150 == 0) capture::UpdateMosaicTile(layout_, stream, device_.Newest(stream), selection_, mosaic_.data());
        // Apart from that, the large view is redrawn only after a digit, or once more than 4.9 s
        // have passed since the last redraw.
        if (!digit_ && os::ClockSeconds() - lastRedraw_ <= 4.9) return;
        // Auto scan steps to the next channel, wrapping from the last back to 0, and only on a
        // timed redraw, never right after a digit.
        if (autoScan_ && !digit_) selection_ = (selection_ + 1) % Device817::kChannels;
        digit_ = false;
        capture::UpdateMosaicTile(layout_, selection_, device_.Newest(selection_), selection_, mosaic_.data());
        os::UtcTime ut = os::SystemTimeUTC();
        windows_.ShowSelected(device_.Newest(selection_), Format("%04d_%02d_%02d  %02d:%02d:%02d UT", ut.year, ut.month,
                                                                 ut.day, ut.hour, ut.minute, ut.second));
        windows_.ShowMosaic(mosaic_.data());
        lastRedraw_ = os::ClockSeconds();
    }
    void Completed() {
        windows_.SelectedBanner(205, 160, "Capture Completed", 32);
        windows_.SelectedBanner(160, 210, "FINISHING PROCESSING");
    }

private:
    Device817& device_;
    capture::MosaicLayout layout_ = capture::SixteenTileMosaic(s817::kRows, s817::kCols);
    capture::CaptureWindows windows_;
    std::vector<uint8_t> mosaic_;
    int selection_ = 0;
    bool autoScan_ = true, digit_ = false;
    double lastRedraw_ = 0.0;
};

}  // namespace

// Moves on a 4 x 4 grid of channels, wrapping at the edges. From 0 (row 0, col 0), key 7 goes to
// row 3, col 3, which is 15. Key 5 goes home to 0, and keys that are not digits 1 to 9 leave the
// selection as it is.
int KeypadSelection(int selection, int key) {
    int row = selection / 4, col = selection % 4;
    int dr = 0, dc = 0;
    switch (key) {
        case '1': dr = 1, dc = -1; break;
        case '2': dr = 1; break;
        case '3': dr = 1, dc = 1; break;
        case '4': dc = -1; break;
        case '5': return 0;
        case '6': dc = 1; break;
        case '7': dr = -1, dc = -1; break;
        case '8': dr = -1; break;
        case '9': dr = -1, dc = 1; break;
        default: return selection;
    }
    row = (row + dr + 4) % 4;
    col = (col + dc + 4) % 4;
    return row * 4 + col;
}

int RunGrab817(const std::vector<std::string>& words) {
    const Arguments817 args = ReadArguments817(words, kFatalPause);
    const std::string programFolder = os::ProgramFolder();

    // Channel c is recorded as sky camera firstCamera + c.
    std::array<int, s817::kChannels> skyCameras{};
    for (int c = 0; c < s817::kChannels; ++c) skyCameras[static_cast<size_t>(c)] = args.firstCamera + c;
    std::string problems;
    std::unique_ptr<s817::S817Sdk> sdk = s817::MakeS817Sdk(skyCameras, &problems);
    // Problems are only reported; only a missing kit ends the program, with kExitNoBoard.
    if (!problems.empty()) os::ConsoleWrite(" ===> Simulated 817 settings: " + problems);
    if (!sdk) os::FatalExit(s817::S817NoDriverMessage(), capture::kExitNoBoard, kFatalPause);

    // say always writes to the console, and to the session log as well once onLogOpen has set
    // logText.
    std::function<void(const std::string&)> logText;
    auto say = [&](const std::string& text) {
        os::ConsoleWrite(text);
        if (logText) logText(text);
    };
    Device817 device(*sdk, say);
    std::unique_ptr<Display817> display;
    const capture::FFlist* names = nullptr;
    std::string capturedFolder, backupFolder;
    // Per-channel frame counts passed to Display817::Frame, which sets the tile refresh rhythm.
    std::vector<int32_t> counters(s817::kChannels, 0);

    capture::SessionSettings s;
    s.TakeArguments(args);
    s.interleaveModeMessage = "           as this is the mode used by the Sensoray 817 board\n\n";
    capture::UseSensorayChannelWords(s);
    s.threadVariant = capture::ThreadVariant::One;
    for (int i = 0; i < s817::kChannels; ++i) s.cameras.push_back(args.firstCamera + i);
    s.framesPerBlock = 256;
    s.interleave = 2;
    s.requiredInterleave = 2;
    s.droppedFrameRate = 30.0;
    s.droppedRateFromCal = true;
    s.droppedOffset = capture::DroppedOffset::StaggerSteps;
    s.ffFrameRateFromSite = true;
    s.texts = Texts817();
    s.expectedNames = 163200;
    s.frameTimeoutMs = 500.0;
    s.fatalPauseSeconds = kFatalPause;
    s.threadStartPauseMs = 500.0;
    s.diskReserveBytes = 200000000;
    // Four bytes per pixel of a frame, plus 20 bytes, for each FF file.
    s.bytesPerFFFile = 4LL * s817::kRows * s817::kCols + 20;
    s.shortenDurationForDisk = false;
    s.twilightRefusedCode = capture::kExitTwilight;
    s.twilightMessageNamesLatitude = true;
    s.haltLineOnCtrlP = true;
    s.skipChannelBase = 1;
    s.copySettingsFiles = false;
    s.timingLogs = false;
    s.mergeSubsets = false;
    s.writeTimeOffsets = false;
    s.programFolder = programFolder;

    s.onLogOpen = [&](const capture::SessionOpened& opened) {
        logText = opened.logText;
        names = opened.names;
        capturedFolder = opened.capturedFolder;
        // <base>ORVI/FFbackupFiles/<the session's folder name>/
        std::string session = capturedFolder.substr(0, capturedFolder.size() - 1);
        session = session.substr(session.rfind('/') + 1);
        std::string base = capturedFolder.substr(0, capturedFolder.size() - 1);
        base = base.substr(0, base.rfind('/'));
        base = base.substr(0, base.rfind('/') + 1);
        backupFolder = base + "FFbackupFiles/" + session + "/";
        os::MakeFolders(backupFolder);
        // The device is set up only once the log is open, so its set-up lines are logged too; a
        // failure ends the program here.
        device.SetUp();
        say("\n Setting up and allocating memory for each channel's frame buffers\n\n");
        // The display is made after SetUp because it draws from the device's frames at once.
        display = std::make_unique<Display817>(device);
        say(" Memory allocated for mosaic_ptr in Main \n");
    };
    s.onKey = [&](int key) {
        if (display) display->Key(key);
    };
    s.onCaptureStart = [&] {
        if (display) display->Started();
    };
    // Out-of-range streams are ignored, and each channel's counter advances after its value is
    // passed.
    s.onFrame = [&](int stream) {
        if (display && stream >= 0 && stream < s817::kChannels) display->Frame(stream, counters[static_cast<size_t>(stream)]++);
    };
    s.onFinalDisplay = [&] {
        if (display) display->Completed();
    };
    // Returns the number of failed copies; with no name list nothing is copied and 0 is returned.
    s.programArchive = [&](const std::function<void(const std::string&)>& out) {
        out("\n Copy single FF per camera\n");
        if (names == nullptr) return 0;
        const BackupResult backup = BackupOneFFPerCamera(names->Names(), capturedFolder, backupFolder, s817::kChannels, out);
        for (const std::string& name : backup.copied) out(Format(" Copied %s to %s\n", name.c_str(), backupFolder.c_str()));
        return backup.failed;
    };
    // Guards the release so that the device and windows are torn down only on the first call.
    bool released = false;
    s.onRelease = [&](const std::function<void(const std::string&)>& out) {
        if (released) return;
        released = true;
        device.Close();
        out("\n CMU graphics cleanup\n");
        display.reset();
        out("\n Memory release\n");
    };

    capture::SessionResult result = capture::RunCaptureSession(s, device);
    // Repeated in case the session never called onRelease; Close's opened_ flag and the empty
    // pointer make a second release do nothing.
    device.Close();
    display.reset();
    os::SleepMs(1000.0);
    return result.exitCode;
}

}  // namespace grab817
