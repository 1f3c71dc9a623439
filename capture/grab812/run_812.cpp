/*
 * Runs one night of 812 capture. RunGrab812 checks the arguments and configuration, builds the kit
 * interface and the board, and fills SessionSettings for the 8- or 16-stream build. It then hands
 * control to RunCaptureSession, whose callbacks set up the board, drive Display812 and, in the
 * 16-stream build, run the two-pass merge. Display812 owns the console windows and the mosaic and
 * reads frames only through Board812::Newest, so it is created after the board's SetUp. After the
 * session the board is stopped and the display released before the exit code is returned.
 */
#include "capture/grab812/run_812.h"

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "lib/capture_display/capture_windows.h"
#include "lib/capture_display/mosaic_tiles.h"
#include "lib/capture/exit_codes.h"
#include "capture/grab812/args_812.h"
#include "capture/grab812/board_812.h"
#include "capture/grab812/merge_812dec.h"
#include "capture/grab812/sensoray812_config.h"
#include "capture/grab812/texts_812.h"
#include "lib/capture/sensoray_words.h"
#include "lib/capture/session.h"
#include "common/text/text_lines.h"
#include "platform/grabbers/s812/s812_choice.h"
#include "platform/kit/input.h"
#include "platform/kit/window.h"
#include "base/clock.h"
#include "base/console.h"
#include "base/fatal.h"
#include "base/files.h"

namespace grab812 {
namespace {

using common::text::Format;

// The displays of the capture loop: the mosaic tile of a channel every 150 of its frames, and
// every 4.9 s (or at once after a digit) the selected channel's view and the mosaic.
class Display812 {
public:
    Display812(Board812& board, int board812, int rows, int cols, int firstCamera)
        : board_(board), rows_(rows), cols_(cols), first_(firstCamera),
          layout_(capture::EightTileMosaic(rows, cols)), windows_(rows, cols, rows * (board812 % 2), "Eyepiece Console Window") {
        mosaic_.assign(static_cast<size_t>(layout_.Rows()) * layout_.Cols(), 0);
    }

    void Pending() {
        // Before the start only channel 0 is shown, and every tile is drawn once from whatever
        // each channel's newest buffer holds.
        windows_.ShowSelected(board_.Newest(0));
        windows_.SelectedBanner(cols_ / 2 - 140, rows_ / 3, "CAPTURE PENDING");
        for (int c = 0; c < Board812::kChannels; ++c) capture::UpdateMosaicTile(layout_, c, board_.Newest(c), 0, mosaic_.data());
        windows_.ShowMosaic(mosaic_.data());
    }
    void Started() {
        windows_.SelectedBanner(cols_ / 2 - 140, rows_ / 3, "CAPTURE STARTED");
        lastRedraw_ = os::ClockSeconds();
        kit::BringConsoleToFront();
    }
    void Key(int key) {
        if (key < '0' || key > '9') return;
        // Every digit moves the selection one channel on, wrapping 7 to 0; '0' also turns
        // automatic scanning on, and any other digit turns it off.
        selection_ = (selection_ + 1) % Board812::kChannels;
        autoScan_ = key == '0';
        digit_ = true;
    }
    void Frame(int channel, const capture::ChannelPictures* pictures) {
        if (channel < 0 || channel >= Board812::kChannels) return;
        // The counter is tested before it grows, so a channel's tile is redrawn at its 1st, 151st,
        // 301st frame and so on.
        if (frames_[static_cast<size_t>(channel)]++ % 150 == 0)
            capture::UpdateMosaicTile(layout_, channel, board_.Newest(channel), selection_, mosaic_.data());
        // Otherwise the views wait until more than 4.9 s have passed since the last redraw, unless
        // a digit was pressed.
        if (!digit_ && os::ClockSeconds() - lastRedraw_ <= 4.9) return;
        // A digit has already moved the selection, so automatic scanning steps it only on a timed
        // redraw.
        if (autoScan_ && !digit_) selection_ = (selection_ + 1) % Board812::kChannels;
        digit_ = false;
        capture::UpdateMosaicTile(layout_, selection_, board_.Newest(selection_), selection_, mosaic_.data());
        // The maxpixel plane of the selected full-resolution stream's last finished block (its
        // newest frame until then): a meteor shows in it.
        int rows = 0, cols = 0;
        os::UtcTime ut = os::SystemTimeUTC();
        const std::string caption = Format("%06d  %04d_%02d_%02d  %02d:%02d:%02d UT", first_ + selection_, ut.year,
                                           ut.month, ut.day, ut.hour, ut.minute, ut.second);
        // The maxpixel plane is used only when the session offers one at the full rows x cols;
        // otherwise the newest raw frame is shown.
        if (pictures != nullptr && pictures->MaxpixelPlane(selection_, &plane_, &rows, &cols) && rows == rows_ && cols == cols_)
            windows_.ShowSelected(plane_.data(), caption);
        else
            windows_.ShowSelected(board_.Newest(selection_), caption);
        windows_.ShowMosaic(mosaic_.data());
        lastRedraw_ = os::ClockSeconds();
    }
    void Completed() {
        windows_.SelectedBanner(cols_ / 2 - 115, rows_ / 3, "Capture Completed", 32);
        windows_.SelectedBanner(cols_ / 2 - 160, rows_ / 3 + 50, "FINISHING PROCESSING");
    }

private:
    Board812& board_;
    int rows_, cols_, first_;
    capture::MosaicLayout layout_;
    capture::CaptureWindows windows_;
    std::vector<uint8_t> mosaic_, plane_;
    std::array<long, Board812::kChannels> frames_{};
    int selection_ = 0;
    bool autoScan_ = true;
    bool digit_ = false;
    double lastRedraw_ = 0.0;
};

}  // namespace

int RunGrab812(const std::vector<std::string>& words, bool decimated) {
    const Arguments812 args = ReadArguments812(words, 0.0);
    const std::string programFolder = os::ProgramFolder();

    // The configuration is a file of the program's folder: a name with a folder in it is refused.
    if (args.configFile.find_first_of("/\\") != std::string::npos || args.configFile == ".." || args.configFile.empty())
        os::FatalExit(Format(" Cannot open the config file %s for reading: give a file name of the program's folder \n",
                             args.configFile.c_str()),
                      capture::kExitLibrary, 0.0);
    Sensoray812Config config;
    std::string message;
    if (ReadSensoray812Config(programFolder + args.configFile, &config, &message) != ConfigStatus::Ok)
        os::FatalExit(message, capture::kExitLibrary, 0.0);
    int cols = 0, rows = 0;
    // S812FrameSize fails for a resolution mode the video system lacks; the message then names PAL
    // or, for any other system, NTSC.
    if (!grabbers::s812::S812FrameSize(config.videoSystem, config.resolutionMode, &cols, &rows))
        os::FatalExit(config.videoSystem == grabbers::s812::kVideoSystemPal
                          ? Format(" ===> ERROR: Invalid resolutin mode %d for PAL\n\n", config.resolutionMode)
                          : Format(" ====> ERROR: Invalid resolutin mode %d for NTSC\n\n", config.resolutionMode),
                      capture::kExitVideoMode, 0.0);

    const int streams = decimated ? 16 : 8;
    std::array<int, grabbers::s812::kChannels> skyCameras{};
    for (int c = 0; c < grabbers::s812::kChannels; ++c) skyCameras[static_cast<size_t>(c)] = args.firstCamera + c;
    std::string problems;
    // Problems reported while making the kit are printed as simulated settings; a null kit ends
    // the program as having no board.
    std::unique_ptr<grabbers::s812::S812Sdk> sdk = grabbers::s812::MakeS812Sdk(skyCameras, &problems);
    if (!problems.empty()) os::ConsoleWrite(" ===> Simulated 812 settings: " + problems);
    if (!sdk) os::FatalExit(grabbers::s812::S812NoDriverMessage(), capture::kExitNoBoard, 0.0);

    // logText stays empty until the session opens its log, so until then say writes only to the
    // console and logOnly writes nothing.
    std::function<void(const std::string&)> logText;
    auto say = [&](const std::string& text) {
        os::ConsoleWrite(text);
        if (logText) logText(text);
    };
    auto logOnly = [&](const std::string& text) {
        if (logText) logText(text);
    };
    Board812 board(*sdk, decimated, say, logOnly);
    std::unique_ptr<Display812> display;
    const capture::ChannelPictures* pictures = nullptr;

    capture::SessionSettings s;
    s.TakeArguments(args);
    s.interleaveModeMessage = "           as this is the mode used by the Sensoray 812 board\n\n";
    capture::UseSensorayChannelWords(s);
    s.threadVariant = decimated ? capture::ThreadVariant::One : capture::ThreadVariant::Two;
    for (int i = 0; i < streams; ++i) s.cameras.push_back(args.firstCamera + i);
    s.framesPerBlock = config.framesPerFF;
    // The interleave is fixed at 2, and the decimated merge passes this same value to the track
    // move.
    s.interleave = 2;
    s.requiredInterleave = 2;
    s.referenceChannel = 0;
    s.droppedFrameRate = config.videoSystem == grabbers::s812::kVideoSystemPal ? 25.0 : 30.0;
    s.droppedRateFromCal = true;
    s.droppedOffset = capture::DroppedOffset::StaggerSteps;
    s.ffFrameRateFromSite = true;
    s.texts = Texts812();
    // The list grows past its reservation; 8 to 16 streams outgrow no fixed table.
    s.expectedNames = decimated ? 163200 : 81600;
    s.frameTimeoutMs = decimated ? 500.0 : 120000.0;
    s.fatalPauseSeconds = 0.0;
    s.diskReserveBytes = decimated ? 200000000 : 300000000;
    // For 480 x 640 frames this gives (68 x 307209) / 32 = 652819 bytes decimated and 4 x 307200 +
    // 36 = 1228836 bytes otherwise.
    s.bytesPerFFFile = decimated ? (68LL * (static_cast<int64_t>(rows) * cols + 9)) / 32
                                 : 4LL * rows * cols + 36;
    s.shortenDurationForDisk = false;
    s.mergedNameTime = capture::MergedNameTime::CaptureStart;
    // Board 1, for example, numbers its slots from 800101.
    s.slotNumberBase = 800001 + 100 * config.board;
    s.twinSkipMessage = " ====> 4x Decimated compression thread not done Sensoray channel %d, skipping frame\n";
    s.staggerGroup = grabbers::s812::kChannels;
    s.twilightRefusedCode = capture::kExitTwilight;
    s.twilightMessageNamesLatitude = true;
    s.haltLineOnCtrlP = true;
    s.mergedNameLow = args.firstCamera;
    s.mergedNameHigh = args.firstCamera + 7;
    s.programFolder = programFolder;

    s.onLogOpen = [&](const capture::SessionOpened& opened) {
        logText = opened.logText;
        pictures = opened.pictures;
        // The board is set up only once the log is open, so its set-up messages reach the log. The
        // display comes after, since it reads the newest buffers that SetUp sizes.
        board.SetUp(config, rows, cols, s.cameras);
        say("\n Setting up and allocating memory for each channel's frame buffers\n\n");
        display = std::make_unique<Display812>(board, config.board, rows, cols, args.firstCamera);
        say(" Memory allocated for mosaic_ptr in Main \n\n");
        display->Pending();
    };
    s.onKey = [&](int key) {
        if (display) display->Key(key);
    };
    s.onCaptureStart = [&] {
        if (display) display->Started();
    };
    s.onFrame = [&](int channel) {
        if (display) display->Frame(channel, pictures);
    };
    if (decimated)
        s.merge = [&](const capture::MergeContext& context) {
            return MergeDecimatedNight(context, args.firstCamera, s.interleave);
        };
    s.onFinalDisplay = [&] {
        if (display) display->Completed();
    };
    bool released = false;
    s.onRelease = [&](const std::function<void(const std::string&)>& out) {
        // The flag limits the release steps to one run, however often the session calls this.
        if (released) return;
        released = true;
        out("\n CMU graphics cleanup\n");
        display.reset();
        out("\n Closing handles\n");
        out("\n Memory release\n");
    };

    capture::SessionResult result = capture::RunCaptureSession(s, board);
    // The board is stopped here even if streaming already ended, since Stop skips whatever is
    // already done.
    board.Stop();
    display.reset();
    os::SleepMs(2000.0);
    return result.exitCode;
}

}  // namespace grab812
