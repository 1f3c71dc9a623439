/*
 * Builds grabusb's session texts by starting from the shared capture texts and replacing the lines
 * grabusb words differently. It also turns the device-line map into report columns.
 */
#include "capture/grabusb/grabusb_texts.h"

namespace grabusb {

using capture::LineTo;

capture::SessionTexts GrabusbTexts() {
    capture::SessionTexts t = capture::SharedCaptureTexts();
    // Entries marked LineTo::Console go to the console only, not to the capture log.
    t.channelMemory = {" Main cmp[%d] %d x %d   %d x %d\n", LineTo::Console};
    t.channelMemorySignalOnly = true;
    t.writerCreating = {" Creating file write event for video channel %d \n"};
    t.writerCreated = {" Compressed file write event for video channel %d created \n"};
    t.writerStarted = {" Began FF writing thread for video channel %d\n"};
    t.writerPosted = {" Post Thread Write cmp[%d] %d x %d   %d x %d\n", LineTo::Console};
    t.writersPausing = {" One second delay for writing thread setup\n"};
    t.writersResumed = {" Continuing A\n"};
    t.compressionCreating = {" Creating frame compression thread event for video channel %d\n"};
    t.compressionCreated = {" Frame compression thread event for video channel %d created \n"};
    t.compressionStarted = {" Began FF compression thread for video channel %d\n"};
    t.compressionPosted = {" Post Thread Compress cmp[%d] %d x %d   %d x %d\n", LineTo::Console};
    t.compressionPausing = {" One second delay for compression thread setup\n"};
    t.compressionResumed = {" Continuing B\n"};
    t.twilightToCompute = {" Twilight calculation to be computed\n"};
    t.startEstablished = {" Start time established\n"};
    t.diskWarningBelow = 200;
    t.diskChecked = {" Disk space checked\n"};
    t.sunPause = {" Pausing 15 seconds and then check sun angle\n"};
    t.captureStartedUntil = {"\n CAPTURE STARTED and will continue until %02d:%02d UT\n"};
    t.captureStartedAt = {"\n CAPTURE STARTED at %02d:%02d UT\n"};
    t.captureLoop = {"Continuous Capture Loop\n-------------------------------\n"};
    t.timing.cameraFirst = "   %06d";
    t.timing.cameraNext = "    %06d";
    t.threadsKilled = {"\n Compression threads killed\n\n\n Write threads Killed\n\n"};
    // The capture log is closed by then.
    t.writingOffsets = {" Writing CameraTimeOffsets.txt file\n", LineTo::Console};
    return t;
}

// There is one column per entry of lineChannel. A slot keeps its channel only if the channel is in
// range of signal and captures. For example, {0, 1, -1} with signal {true, false} gives {0, -1,
// -1}.
std::vector<int> GrabusbReportColumns(const std::vector<int>& lineChannel, const std::vector<bool>& signal) {
    std::vector<int> columns;
    for (int c : lineChannel)
        columns.push_back(c >= 0 && c < static_cast<int>(signal.size()) && signal[static_cast<size_t>(c)] ? c : -1);
    return columns;
}

}  // namespace grabusb
