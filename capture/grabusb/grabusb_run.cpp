/*
 * Runs one grabusb night. It reads the arguments, needs DonglesConfig.txt, lists devices through
 * the kit chosen from the environment, and keeps the device lines that name a camera on a present
 * device. It then fills SessionSettings and hands control to RunCaptureSession, with DongleFrames
 * as the frame source. The session calls back into the lambdas: onLogOpen sets the devices up,
 * checks frame rates, builds the report columns and creates the display, while the other callbacks
 * drive or release it. display stays null until onLogOpen, so every callback checks it first.
 */
#include "capture/grabusb/grabusb_run.h"

#include <memory>

#include "lib/capture_display/key_relay.h"
#include "capture/grabusb/dongle_frames.h"
#include "capture/grabusb/grabusb_args.h"
#include "capture/grabusb/grabusb_display.h"
#include "capture/grabusb/grabusb_texts.h"
#include "lib/capture/session.h"
#include "lib/capture/station_links.h"
#include "common/station/capture_settings.h"
#include "common/text/text_lines.h"
#include "platform/grabbers/video/video_choice.h"
#include "base/clock.h"
#include "base/console.h"
#include "base/fatal.h"
#include "base/files.h"

using common::station::CaptureDeviceSlots;
using common::station::CaptureSettings;
using common::station::ReadDonglesConfig;

namespace grabusb {

using common::text::Format;

int RunGrabusb(const std::vector<std::string>& words) {
    // 15.0 is the pause before a refused argument ends the program.
    const Arguments args = ReadArguments(words, 15.0);
    const std::string programFolder = os::ProgramFolder();

    // The device lines say which devices carry which cameras: without them nothing can be
    // captured (and nothing is made).
    if (!os::FileExists(programFolder + "DonglesConfig.txt"))
        os::FatalExit(Format(" ====> ERROR: no DonglesConfig.txt in %s: no device lines say which video devices and"
                             " cameras to capture\n",
                             programFolder.c_str()),
                      capture::kExitNoFrameSize, 15.0);
    CaptureSettings dongles;
    ReadDonglesConfig(dongles, programFolder + "DonglesConfig");

    std::string problems;
    std::unique_ptr<grabbers::video::VideoKit> kit =
        grabbers::video::MakeVideoKit(grabbers::video::VideoBackendFromEnvironment(), &problems);
    // Simulation problems are only reported; the run goes on with the kit it got.
    if (!problems.empty()) os::ConsoleWrite(" ===> Simulated video device settings: " + problems);
    kit->SetVerbose(true);
    const int count = kit->ListDevices();
    if (count <= 0) os::FatalExit(" ====> ERROR: No video digitizer device found on this computer\n", capture::kExitNoVideoDevice, 10.0);
    os::ConsoleWrite(Format(" There are %d video devices on this computer\n", count));
    std::string overEight;
    // The message is kept in overEight because the log is not open yet; onLogOpen repeats it
    // there.
    if (count > CaptureDeviceSlots) {
        overEight = Format(" ====> Only the first %d of the %d video devices are used (DonglesConfig.txt has %d device"
                           " lines)\n",
                           CaptureDeviceSlots, count, CaptureDeviceSlots);
        os::ConsoleWrite(overEight);
    }
    std::vector<DongleLine> lines = UsedDongleLines(dongles, count);
    // No usable device line exits with the same code as a missing DonglesConfig.txt.
    if (lines.empty())
        os::FatalExit(" ====> ERROR: Could not set nrows or ncols, exiting program\n"
                      "        (no device line of DonglesConfig.txt names a camera for a device on this computer)\n",
                      capture::kExitNoFrameSize, 15.0);

    DongleFrames frames(*kit, dongles, lines);
    capture::KeyRelay keys;
    std::unique_ptr<GrabusbDisplay> display;
    // The hook captures display by reference, so keys typed before the display exists are dropped,
    // and later keys reach the display first.
    keys.SetKeyHook([&display](int key) {
        if (display) display->OnKey(key);
    });
    // frames is given the relay's Pump to call, so keys keep flowing while frames are read.
    frames.SetPump([&keys] { keys.Pump(); });

    capture::SessionSettings s;
    s.TakeArguments(args);
    s.threadVariant = capture::ThreadVariant::One;
    for (const DongleLine& line : lines) s.cameras.push_back(line.camera);
    // A non-positive frames per FF falls back to 256, and a non-positive frame rate to 30.
    s.framesPerBlock = dongles.framesPerFF > 0 ? dongles.framesPerFF : 256;
    s.interleave = capture::ReprocessInterleaveFlag(programFolder + "ReprocessParameters.txt");
    s.requiredInterleave = -1;
    s.referenceChannel = 0;
    s.droppedFrameRate = dongles.frameRate > 0 ? dongles.frameRate : 30.0;
    s.droppedRateFromCal = true;
    s.droppedOffset = capture::DroppedOffset::StaggerSteps;
    s.ffFrameRateFromSite = true;
    s.texts = GrabusbTexts();
    s.expectedNames = 81600;
    s.frameTimeoutMs = 120000.0;
    s.fatalPauseSeconds = 15.0;
    s.twilightRefusedCode = capture::kExitTwilight;
    s.twilightMessageNamesLatitude = true;
    s.haltLineOnCtrlP = true;
    s.shortenDurationForDisk = false;
    s.mergedNameTime = capture::MergedNameTime::CaptureStart;
    s.writeEventMessage = "====> ERROR: Compressed file write event for video channel %d not created \n";
    s.compressionEventMessage = "====> ERROR: Frame compression thread event for video channel %d not created \n";
    s.eventChannelBase = 0;  // the device index
    s.skipMessage = " ====> Compression thread not done channel %d, skipping frame\n";
    s.programFolder = programFolder;
    s.keyDescriptor = keys.Descriptor();

    // Runs once the capture log is open. frames gets the log writer before SetUp, so its set-up
    // lines reach both console and log.
    s.onLogOpen = [&](const capture::SessionOpened& opened) {
        auto both = [&opened](const std::string& text) {
            os::ConsoleWrite(text);
            opened.logText(text);
        };
        frames.SetLog(opened.logText);
        if (!overEight.empty()) opened.logText(overEight);
        opened.logText(Format(" There are %d video devices on this computer\n", count));
        frames.SetUp(os::ConsoleWrite, both, 15.0);
        // The frame rate of each camera's file must be the settings' rate.
        for (int c = 0; c < frames.Channels(); ++c) {
            if (!frames.Signal(c)) continue;
            capture::CameraRecords site;
            site.ReadSite(opened.siteFile, frames.Line(c).camera);
            // The site rate is rounded to the nearest integer before the comparison: 29.97 + 0.5
            // truncates to 30 and matches a settings rate of 30, while 30 against 25 ends the
            // program.
            if (static_cast<int>(site.SiteFrameRate() + 0.5) != dongles.frameRate) {
                std::string message = Format(" ====> ERROR: Frame rate mismatch in camera file and DonglesConfig for %d   %d  %lf\n",
                                             frames.Line(c).camera, dongles.frameRate, site.SiteFrameRate());
                opened.logText(message);
                os::FatalExit(message, capture::kExitFrameRateMismatch, 15.0);
            }
        }
        // The reference known after SetUp replaces the 0 set above.
        s.referenceChannel = frames.Reference();
        // lineChannel maps each device line to its channel, -1 where none; with signal it gives
        // one report column per slot.
        std::vector<int> lineChannel(CaptureDeviceSlots, -1);
        std::vector<bool> signal;
        for (int c = 0; c < frames.Channels(); ++c) {
            lineChannel[static_cast<size_t>(frames.Line(c).line)] = c;
            signal.push_back(frames.Signal(c));
        }
        s.texts.reportColumns = GrabusbReportColumns(lineChannel, signal);
        both("\n Setting up and allocating memory for each channel's frame buffers\n\n");
        // The display's line count is the device count, capped at CaptureDeviceSlots.
        display = std::make_unique<GrabusbDisplay>(frames, count < CaptureDeviceSlots ? count : CaptureDeviceSlots);
        display->AttachPictures(opened.pictures);
        both(" Memory allocated for mosaic_ptr in Main \n\n");
        display->Pending(frames.Grey(frames.Reference()));
        os::ConsoleWrite(" Window 1\n Window 2\n");
        // One pump so keys already typed reach the new display.
        keys.Pump();
    };
    s.onCaptureStart = [&] {
        if (!display) return;
        display->Started();
        os::ConsoleWrite(" Window 1 Started Message\n");
    };
    s.onFrame = [&](int channel) {
        if (display) display->OnFrame(channel);
    };
    s.onFinalDisplay = [&] {
        if (display) display->Finish();
    };
    // released makes release run once, whether the session calls onRelease or the run calls it
    // after the session returns. Devices stop before the display is destroyed.
    bool released = false;
    auto release = [&](const std::function<void(const std::string&)>& say) {
        if (released) return;
        released = true;
        say(" Memory release\n");
        os::SleepMs(250.0);
        say(" Memory release FFdata and compressor structures\n");
        os::SleepMs(250.0);
        say(" Shutting down video devices\n");
        frames.Stop();
        os::SleepMs(250.0);
        say(" Cleaning up CMU graphics windows\n");
        display.reset();
        os::SleepMs(250.0);
    };
    s.onRelease = release;

    capture::SessionResult result = capture::RunCaptureSession(s, frames);
    // After the session, release reports to the console only.
    release(os::ConsoleWrite);
    os::ConsoleWrite(" Exiting Program\n");
    os::SleepMs(250.0);
    return result.exitCode;
}

}  // namespace grabusb
