/*
 * Builds grab817's session texts from the shared capture texts and replaces only the lines that
 * grab817 says its own way: the disk-warning limit, the early-start prompt, the capture-start
 * lines, the detector lines and the end-of-night report. Every other field keeps its shared value.
 */
#include "capture/grab817/texts_817.h"

namespace grab817 {

capture::SessionTexts Texts817() {
    capture::SessionTexts t = capture::SharedCaptureTexts();
    t.diskWarningBelow = 100;
    t.earlyStartPrompt = {"\n Hit the ENTER key to force an early start \n\n", capture::LineTo::Console};
    t.captureStartedUntil = {"\n CAPTURE STARTED and will continue until %02d:%02d UT\n"};
    t.captureStartedAt = {"\n CAPTURE STARTED at %02d:%02d UT\n"};
    // The same detection line goes to both the console and the log.
    t.dispatch.done = t.dispatch.doneLog = "Detection processing done for %s\n";
    t.dispatch.notLaunched = "===> Detection processing was not launched for %s\n";
    t.finish.done = "FF detection processing done for  %s\n";
    // A detection that was not launched is reported with one text, whether it happens during the
    // night or at its end.
    t.finish.notLaunched = t.dispatch.notLaunched;
    t.exitedLoop = {"\n Exited capture loop\n"};
    // Every channel is reported, numbered from 1 (grab817 tests no signal).
    t.droppedNumberBase = 1;
    t.droppedSignalOnly = false;
    t.filesGenerated = {"\n Number of FF files generated = %d\n"};
    t.finalDisplay = {"\n Final display\n"};
    t.remainingDetection = {"\n Processing remaining FF files\n"};
    return t;
}

}  // namespace grab817
