#pragma once
// What the sky says about a track on screen: its CAL file (read before anything is drawn from
// it), the photometry, and the association with the night's showers, with one dial pointer per
// shower above the horizon. Also the track summary both programs print.
#include <cstdint>
#include <memory>
#include <string>

#include "common/cal/cal_file.h"
#include "common/detections/ftp_detectinfo.h"
#include "common/showers/showers.h"
#include "lib/confirmation/display.h"

namespace confirmation {

struct TrackSky {
    bool calFound = false;
    std::unique_ptr<common::cal::CALrecord> cal = std::make_unique<common::cal::CALrecord>();  // the track's CAL record
    int32_t shower = -1;  // associated shower, -1 none
};

// Reads the track's CAL file (CAL folder + name; missing: " Missing CAL file" and both peak
// magnitudes 9.9; damaged or unreadable: the same with " Damaged CAL file" and what is wrong),
// then photometry and association; pointers go to the display's dial (cleared
// first). `shower` keeps its value when no shower fits.
void SkyForTrack(common::detections::FTPMeteorRecord& track, double jd, const std::string& calFolder,
                 const common::showers::IMOshowerRecord* showers, int32_t showerCount, Display& display,
                 TrackSky& sky);

// The summary lines of a track shown.
void PrintTrackSummary(const common::detections::FTPMeteorRecord& track);

}  // namespace confirmation
