/*
 * Runs one grab2255 night. It reads the command line, asking on the console for anything missing,
 * and reads the 2255 settings from DonglesConfig. It then makes the SDK, wraps it in DeviceFrames,
 * fills SessionSettings and hands control to RunCaptureSession. The session drives the device and
 * calls back: onLogOpen sets the device up and opens the windows, onDetection shows each detected
 * FF file in the latest-detections window, and onRelease frees the windows and then the device.
 * The callbacks capture this function's locals by reference; these stay alive because the session
 * runs to its end inside this call.
 */
#include "capture/grab2255/grab2255_run.h"

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>

#include "lib/capture_display/key_relay.h"
#include "capture/grab2255/device_frames.h"
#include "capture/grab2255/grab2255_args.h"
#include "capture/grab2255/latest_detection.h"
#include "capture/grab2255/windows_2255.h"
#include "lib/capture/sensoray_words.h"
#include "lib/capture/session.h"
#include "common/console/prompts.h"
#include "common/station/capture_settings.h"
#include "platform/grabbers/s2255/s2255_choice.h"
#include "platform/kit/input.h"
#include "platform/kit/window.h"
#include "base/clock.h"
#include "base/console.h"
#include "base/fatal.h"
#include "base/files.h"
#include "common/text/format.h"

using common::station::CaptureSettings;
using common::station::ReadSettings2255;

namespace grab2255 {
namespace {

// Seconds a fatal message stays up, used both for argument failures here and for the session's own
// fatal exits.
constexpr double kFatalPause = 15.0;

}  // namespace

int RunGrab2255(const std::vector<std::string>& words) {
    Arguments args;
    std::string error;
    ArgumentsStatus status = ReadArguments(
        words, [](const std::string& prompt) { return common::console::AnswerLine(prompt); }, &args, &error);
    // An unanswered prompt and a refused value exit with different codes; a five-word line with no
    // console input ends here, which the process test expects as exit code 79.
    if (status == ArgumentsStatus::NoAnswer) os::FatalExit(error, capture::kExitNoConsoleAnswer, kFatalPause);
    if (status != ArgumentsStatus::Ok) os::FatalExit(error, capture::kExitLibrary, kFatalPause);

    const std::string programFolder = os::ProgramFolder();
    // A missing file leaves the reader's own defaults in place.
    CaptureSettings dongles;
    ReadSettings2255(dongles, programFolder + "DonglesConfig");
    // A count of 0 or less in the settings falls back to 256 frames per FF file; only videoFormat
    // 1 or 3 counts as PAL in the rate fallback below.
    const int framesPerFF = dongles.framesPerFF > 0 ? dongles.framesPerFF : 256;
    const bool pal = dongles.videoFormat == 1 || dongles.videoFormat == 3;

    std::string problems;
    std::unique_ptr<grabbers::s2255::S2255Sdk> sdk =
        grabbers::s2255::MakeS2255Sdk(grabbers::s2255::S2255BackendFromEnvironment(), args.cameras, &problems);
    // Problems are only reported; the run goes on with whatever SDK was made.
    if (!problems.empty()) os::ConsoleWrite(common::text::Format(" ===> Simulated 2255 settings: %s", problems.c_str()));

    DeviceFrames device(*sdk);
    capture::KeyRelay keys;
    // The device is given the relay's pump to call; keys is a local that outlives every use the
    // session makes of the device.
    device.SetKeyPump([&keys] { keys.Pump(); });
    std::unique_ptr<Windows2255> windows;
    LatestDetection latest;
    std::string capturedFolder;

    capture::SessionSettings s;
    s.TakeArguments(args);
    s.interleaveModeMessage = "           as this is the mode used by the Sensoray 2255 device\n\n";
    capture::UseSensorayChannelWords(s);
    s.threadVariant = capture::ThreadVariant::Two;
    s.cameras.assign(args.cameras.begin(), args.cameras.end());
    s.framesPerBlock = framesPerFF;
    s.interleave = 2;
    // The session refuses a ReprocessParameters interleave other than 2, printing
    // interleaveModeMessage after its error, as the run test with interleave 1 expects.
    s.requiredInterleave = 2;
    s.referenceChannel = 0;
    // Only the disk estimate and the dropped-frame count use it: a rate of 0 falls back to the
    // video standard's.
    s.droppedFrameRate = dongles.frameRate > 0 ? dongles.frameRate : (pal ? 25.0 : 30.0);
    s.expectedNames = 40800;
    s.frameTimeoutMs = 60000.0;
    s.frameTimeoutPauseMs = 5000.0;
    s.fatalPauseSeconds = kFatalPause;
    s.mergedNameTime = capture::MergedNameTime::PlannedStart;
    s.programFolder = programFolder;
    s.keyDescriptor = keys.Descriptor();
    // The device gets the same frame time-out as the session, 60000 ms.
    device.SetFrameTimeout(s.frameTimeoutMs);

    // Order matters here: pictures are attached before SetUp, and the windows are sized from
    // Rows()/Cols() only after SetUp has run. The windows are attached before FirstDisplay draws
    // device.Picture(), then the program pauses and pumps the keys once.
    s.onLogOpen = [&](const capture::SessionOpened& opened) {
        capturedFolder = opened.capturedFolder;
        device.AttachPictures(opened.pictures);
        device.SetUp(dongles, args.cameras, opened.logText);
        windows = std::make_unique<Windows2255>(device.Rows(), device.Cols());
        device.AttachWindows(windows.get());
        windows->FirstDisplay(device.Picture());
        kit::Pause(1000.0);
        keys.Pump();
    };
    s.onDetection = [&](const std::string& name) {
        // Detections that come before onLogOpen has made the windows are dropped. NextTile runs
        // even when Read fails, so a file that cannot be read still moves the tile on.
        if (!windows) return;
        if (latest.Read(capturedFolder + name, device.Rows(), device.Cols())) windows->PasteDetection(latest.Maxpixel());
        windows->NextTile();
    };

    // The session calls this before its last log line; it runs again, on the console only, for a
    // session that ended before it got there.
    bool released = false;
    // The released flag makes a second call do nothing. The windows are detached from the device
    // before they are destroyed, so the device never points at freed windows; the device is closed
    // last.
    auto release = [&](const std::function<void(const std::string&)>& say) {
        if (released) return;
        released = true;
        say("\n CMU graphics cleanup\n");
        device.AttachWindows(nullptr);
        windows.reset();
        say("\n Memory release\n");
        device.Close();
    };
    s.onRelease = release;

    capture::SessionResult result = capture::RunCaptureSession(s, device);

    // If the session ended before calling onRelease, this call does the release and writes its
    // messages to the console only.
    release(os::ConsoleWrite);
    os::SleepMs(1000.0);
    return result.exitCode;
}

}  // namespace grab2255
