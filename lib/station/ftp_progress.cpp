/*
 * Builds the FTP transfer events that drive a progress label and bar. Each lambda holds its own
 * copy of the display callbacks and calls a control only when that callback is set. FtpAfterPut
 * and FtpAfterGet reset the bar and set the final text.
 */
#include "lib/station/ftp_progress.h"

#include "lib/station/size_units.h"

namespace station {

net::FtpEvents FtpProgressHandlers(const FtpProgressDisplay& display) {
    net::FtpEvents events;
    // The label gets the size and then at once "Upload Started.."; only a redraw in between shows
    // the size. For a download the maximum is left as the earlier upload set it.
    events.workBegin = [display](net::FtpDirection direction, int64_t maximum) {
        if (display.setLabel) display.setLabel(SizeText(maximum));
        if (display.setMinimum) display.setMinimum(0);
        if (display.setMaximum && direction == net::FtpDirection::Write) display.setMaximum(maximum);
        if (display.setPosition) display.setPosition(0);
        if (display.setLabel) display.setLabel("Upload Started..");
        if (display.processEvents) display.processEvents();
    };
    events.work = [display](net::FtpDirection direction, int64_t count) {
        if (display.setPosition) display.setPosition(count);
        if (display.setLabel)
            display.setLabel((direction == net::FtpDirection::Write ? "Uploading - " : "Check Downloading - ") +
                             SizeText(count));
        if (display.processEvents) display.processEvents();
    };
    // Only the position resets here; the label keeps its last progress text until FtpAfterPut or
    // FtpAfterGet replaces it.
    events.workEnd = [display](net::FtpDirection) {
        if (display.setPosition) display.setPosition(0);
    };
    return events;
}

void FtpAfterPut(const FtpProgressDisplay& display) {
    if (display.setPosition) display.setPosition(0);
    if (display.setLabel) display.setLabel("Upload is 100% complete.");
}

void FtpAfterGet(const FtpProgressDisplay& display) {
    if (display.setPosition) display.setPosition(0);
    if (display.setLabel) display.setLabel("Control Download is 100% complete.");
}

}  // namespace station
