#pragma once
// Exit codes of the capture programs' session frame, the contract with the window programs that
// start them and show the code's text. The window programs read them here, without the capture
// library.
//
// A capture that ends early still finishes in order (remaining detection, merge, archive,
// CameraTimeOffsets.txt) and then exits with the code of its cause, so that the scheduler and
// the operator learn that the cameras stopped before the planned end.
namespace common::station {

enum ExitCode : int {
    kExitNormal = 0,
    kExitLibrary = 1,             // an argument or setting refused; an FF file that could not be written
    kExitCameraNotInSites = 2,
    kExitMemory = 10,
    kExitSubsetMissing = 11,
    kExitNameListMemory = 18,
    kExitLock = 19,
    kExitEvent = 20,
    kExitLogFile = 22,
    // Start-up codes of one program (their texts are the window programs', per program).
    // USB dongles (grabusb).
    kExitNoVideoDevice = 23,      // no video capture device on the computer
    kExitDeviceSetup = 25,        // a device of DonglesConfig.txt cannot be set up
    kExitNoFrameSize = 26,        // no device delivered a frame, or no DonglesConfig.txt
    kExitTwilight = 27,           // the sun crossings cannot be computed at the site's latitude
    kExitFrameRateMismatch = 30,  // a camera file's frame rate differs from DonglesConfig.txt
    // Sensoray 2255 (grab2255, scope2255).
    kExitNo2255 = 39,             // no 2255 found, or it cannot be opened
    kExitChannel1Setup = 41,      // channel 1 (42, 43, 44: channels 2, 3, 4) cannot be set up
    // Sensoray 812 (grab812, grab812dec): the same numbers as three of the 2255's.
    kExitVideoMode = 41,          // the grabber has no such video mode (812: resolution mode)
    kExitNoBoard = 43,            // no Sensoray 812 board (or no driver for one)
    kExitBoardNumber = 44,        // the board number is outside the boards found
    // The merge failed (the night is still archived as far as it goes).
    kExitMergeOpen = 51,          // a subset file could not be read: its slot's tracks are missing
    kExitMergeWrite = 62,         // the merged file could not be created or completely written
    // Early ends (the capture ran, the night's results are merged and archived).
    kExitFrameTimeout = 71,       // no frame arrived within the program's frame time-out
    kExitDiskFull = 72,           // the written FF files reached the disk capacity
    kExitWriterTimeout = 73,      // a compression thread waited a minute for its FF writer
    kExitNoSignal = 74,           // no channel had a video signal
    kExitFrameNumberLimit = 75,   // the next block would pass frame 9,999,999
    kExitStopSignal = 76,         // SIGTERM, SIGINT or SIGHUP asked the program to stop
    // Refused at start.
    kExitCameraNumber = 70,       // a camera number outside 0..999999
    kExitNoConsoleAnswer = 79,    // a prompt or ENTER wait with nobody to answer
    // A grabber kit's error code that an exit code cannot carry (outside 1..255: only 8 bits
    // reach the parent, so 256 would read as success); the log holds the kit's code.
    kExitSdkCode = 78,
    // The night was captured, detected and merged, but FF files or capture logs meant for the
    // archive (grab817: its backup folder) did not reach it; the capture log names each one.
    kExitArchiveIncomplete = 80,
};

// The text a window program shows for a code of the frame (empty for codes it does not own).
const char* ExitCodeText(int code);

}  // namespace common::station
