/*
 * Builds the one set of session texts that grabusb, grab812, grab812dec and grab817 share,
 * starting from the grab2255 defaults in SessionTexts and overriding the fields where those
 * programs differ.
 */
#include "lib/capture/session_texts.h"

namespace capture {

SessionTexts SharedCaptureTexts() {
    SessionTexts t;
    t.corruptCalLogged = true;
    t.captureStarted = {};
    t.finish.done = t.finish.doneLog = "FF detection done for  %s\n";
    t.reportBeforeWrapUp = true;
    t.captureDuration = {"\n Capture duration = %8.3lf hours\n\n"};
    // Brace-initialized with the text only, so the line goes to both console and log, which is why
    // the separate log-only line below is emptied.
    t.droppedFrames = {" Channel %2d number of dropped frames = %5li equivalent to %9.2lf drop/min\n"};
    t.droppedFramesLog = {};
    t.droppedNumberBase = 0;
    t.droppedSignalOnly = true;
    t.filesGenerated = {"\n Number of FF files generated = %d\n\n"};
    t.timing.f2fCamera = "Cam#%03d";
    t.timing.dashes = "-------";
    t.timing.countFirst = "  %7d";
    t.timing.countNext = "   %7d";
    t.remainingDetection = {};
    t.mergeDroppedLines = false;
    return t;
}

}  // namespace capture
