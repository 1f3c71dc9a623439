#pragma once
// The lines a capture program's session prints: each program has its own wording, and some lines
// only one program has. The defaults are grab2255's; a program takes them over where its own
// differ (grabusb/grabusb_texts.h, grab812/texts_812.h, grab817/texts_817.h), as it takes over the
// device words of its channels. A line with an empty text is one the program does not print.
#include <string>
#include <vector>

#include "lib/capture/capture_log.h"
#include "lib/capture/detection.h"
#include "lib/capture/timing_logs.h"

namespace capture {

enum class LineTo { Console, Log, Both };

// A printf format and where it goes; the session gives each line its own arguments (named beside
// each field of SessionTexts).
struct SessionLine {
    std::string text;
    LineTo to = LineTo::Both;
    bool Empty() const { return text.empty(); }
};

// Prints the line with its arguments (nothing when it is empty).
template <typename... Args>
void Say(CaptureLog& log, const SessionLine& line, Args... args) {
    if (line.Empty()) return;
    std::string text;
    if constexpr (sizeof...(Args) == 0) text = line.text;
    else text = common::text::Format(line.text.c_str(), args...);
    if (line.to == LineTo::Console) log.Console("%s", text.c_str());
    else if (line.to == LineTo::Log) log.Log("%s", text.c_str());
    else log.Both("%s", text.c_str());
}

struct SessionTexts {
    // Start-up.
    bool corruptCalLogged = false;  // a CAL file too short is also named in the capture log
    // One per channel after its compression state: index, rows, cols, reference rows, reference cols.
    SessionLine channelMemory{" Memory allocated for FFdata_ptr chan index %d in Main \n"};
    bool channelMemorySignalOnly = false;  // only for channels with signal
    // Around the start of the threads of each channel with signal (the channel index; the "post"
    // lines also the state's rows and cols and the reference rows and cols), and around the pause
    // after the writers and after the compression threads.
    SessionLine writerCreating, writerCreated, writerStarted, writerPosted, writersPausing, writersResumed;
    SessionLine compressionCreating, compressionCreated, compressionStarted, compressionPosted, compressionPausing,
        compressionResumed;
    SessionLine twilightToCompute;  // before the sun crossings of a negative duration
    SessionLine startEstablished;   // after the schedule
    // Fewer FF files than this fit on the disk before the capture: the warning (the capacity).
    int diskWarningBelow = 0;
    SessionLine diskWarning{" WARNING: Disk space is nearly full with space for only %d FF files\n"};
    SessionLine diskChecked;        // after the disk capacity
    SessionLine sunPause;           // after each pause while waiting for the sun
    // Printed after the waiting line: ENTER then starts the capture at once.
    SessionLine earlyStartPrompt;
    // When the capture starts: the line of a planned end (end hour, minute), or of a start on
    // ENTER (hour, minute of that moment); without them the plain line.
    SessionLine captureStarted{"\n CAPTURE STARTED \n\n\n", LineTo::Console};
    SessionLine captureStartedUntil, captureStartedAt;
    SessionLine captureLoop;        // after " Enter CTRL-P twice anytime to stop capture "

    // The detector lines during the capture and while the remaining files are detected.
    DetectionTexts dispatch, finish;

    // End of the run.
    SessionLine exitedLoop;         // every way out of the capture loop
    // The report (duration, dropped frames, files, timing summaries, final display) comes right
    // after the capture loop and the device stops before the threads wind down; otherwise the
    // report follows the wind-down and the device's stop.
    bool reportBeforeWrapUp = false;
    SessionLine captureDuration;    // hours
    // Per reported channel: its number, dropped frames, drops per minute.
    SessionLine droppedFrames{"\n Channel %2d number of dropped frames = %5li\n Equivalent to %9.2lf drop/minute\n\n",
                              LineTo::Console};
    SessionLine droppedFramesLog{" Channel %2d number of dropped frames = %5li equivalent to %9.2lf drop/min\n",
                                 LineTo::Log};
    int droppedNumberBase = 1;      // added to the column (channel) index
    bool droppedSignalOnly = false; // channels without signal are not reported
    SessionLine filesGenerated;     // FF files written
    SessionLine finalDisplay;       // before the program's final display
    // The channels the dropped-frame lines and the timing summaries report, one column each (the
    // channel index, or -1 for an empty column); empty: every channel in order.
    std::vector<int> reportColumns;
    TimingLayout timing;
    SessionLine threadsKilled;      // after the threads are stopped
    SessionLine remainingDetection{" Finishing Detection Processing \n", LineTo::Log};
    bool mergeDroppedLines = true;  // per channel after the merge: dropped frames or no signal (log)
    SessionLine writingOffsets;     // before CameraTimeOffsets.txt
};

// The lines grabusb, grab812, grab812dec and grab817 share where they differ from grab2255's: a
// CAL file too short is also logged, no plain start line, the report (in the summary layout of
// grabusb and the 812 programs) before the wind-down with one dropped-frame line for each channel
// with signal numbered from 0, and "FF detection done for" after the capture.
SessionTexts SharedCaptureTexts();

}  // namespace capture
