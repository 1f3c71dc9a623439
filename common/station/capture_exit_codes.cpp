/*
 * Maps each exit code of the capture session frame to the text a window program shows for it. The
 * per-program start-up codes (23 to 44) are not listed, because the window programs own their
 * texts. kExitVideoMode, kExitNoBoard and kExitBoardNumber share the values 41, 43 and 44 with the
 * 2255 channel codes, so one switch could not name both. Those codes, like any number outside the
 * enum, fall to the default case.
 */
#include "common/station/capture_exit_codes.h"

namespace common::station {

const char* ExitCodeText(int code) {
    switch (code) {
        case kExitNormal: return "Capture completed normally";
        case kExitLibrary: return "Capture failed: settings or FF file write error";
        case kExitCameraNotInSites: return "Capture failed: camera missing from CameraSites.txt";
        case kExitMemory: return "Capture failed: memory not allocated";
        case kExitSubsetMissing: return "Capture failed: detection subset file missing";
        case kExitNameListMemory: return "Capture failed: memory for the FF list";
        case kExitLock: return "Capture failed: lock not created";
        case kExitEvent: return "Capture failed: thread event not created";
        case kExitLogFile: return "Capture failed: log file cannot be opened";
        case kExitMergeOpen: return "Capture failed: subset file cannot be merged";
        case kExitMergeWrite: return "Capture failed: merged detection file not written";
        case kExitFrameTimeout: return "Capture ended early: no frame from the cameras";
        case kExitDiskFull: return "Capture ended early: disk full";
        case kExitWriterTimeout: return "Capture ended early: FF file writes too slow";
        case kExitNoSignal: return "Capture ended early: no video signal on any camera";
        case kExitFrameNumberLimit: return "Capture ended early: frame number limit reached";
        case kExitStopSignal: return "Capture ended early: stopped by a signal";
        case kExitArchiveIncomplete: return "Capture failed: FF files or logs not archived (see the capture log)";
        // kExitCameraNumber is 70, below the early-end codes 71 to 76, but it is a refusal at
        // start, so its text says "refused" and not "ended early".
        case kExitCameraNumber: return "Capture refused: camera number outside 0..999999";
        case kExitNoConsoleAnswer: return "Capture refused: no answer on the console";
        case kExitSdkCode: return "Capture failed: grabber error code outside 1..255 (see the capture log)";
        // An unknown code gives an empty string, never null, so callers can show the result
        // without a check and test for an empty text.
        default: return "";
    }
}

}  // namespace common::station
