#include "controller/no_detections_file.h"

#include <cstdio>

namespace orvigui {

std::string NoDetectionsText(const os::LocalTime& now, const std::string& confirmedFolder,
                             const std::string& calFolder) {
    static const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    char created[96];
    std::snprintf(created, sizeof created, "Created by OrviGUI on %s %s %d %02d:%02d:%02d %d",
                  kDays[(now.dayOfWeek % 7 + 7) % 7], kMonths[(now.month + 11) % 12], now.day, now.hour, now.minute,
                  now.second, now.year);
    const std::string rule(53, '-');
    return "Meteor Count = 00000\r\n" + rule + "\r\n" + created + "\r\n" + rule + "\r\nFF  folder = " +
           confirmedFolder + "\r\nCAL folder = " + calFolder + "\r\n" + rule + "\r\n";
}

}  // namespace orvigui
