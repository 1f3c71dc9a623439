/*
 * Builds the seven-line CR LF text that stands in for a confirmed session with no detections.
 */
#include "controller/no_detections_file.h"

#include "common/text/ctime_stamp.h"

namespace orvigui {

std::string NoDetectionsText(const os::LocalTime& now, const std::string& confirmedFolder,
                             const std::string& calFolder) {
    const std::string created =
        "Created by OrviGUI on " +
        common::text::CtimeStamp({now.dayOfWeek, now.year, now.month, now.day, now.hour, now.minute, now.second},
                                 common::text::StampDay::Unpadded);
    // One 53-dash rule, used three times in the text.
    const std::string rule(53, '-');
    return "Meteor Count = 00000\r\n" + rule + "\r\n" + created + "\r\n" + rule + "\r\nFF  folder = " +
           confirmedFolder + "\r\nCAL folder = " + calFolder + "\r\n" + rule + "\r\n";
}

}  // namespace orvigui
