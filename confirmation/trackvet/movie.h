#pragma once
// The M key: the track on screen as an MP4 movie through the outside encoder ffmpeg (with
// libx264), one raw YUV 4:2:0 frame per measured segment written to its standard input.
#include <string>

#include "common/detections/ftp_detectinfo.h"
#include "lib/confirmation/ff_view.h"

namespace trackvet {

struct MovieRequest {
    const common::detections::FTPMeteorRecord* track = nullptr;
    const confirmation::FFView* ff = nullptr;
    std::string showerCode;     // or "Unk"
    std::string movieFolder;    // ends with '/'
    std::string stationFolder;  // first place to look for ffmpeg
    std::string sitesPath;
};

// Makes the movie; true when ffmpeg took every frame and ended well. Every failure prints its
// line and returns false; the program goes on.
bool MakeMovie(const MovieRequest& request);

}  // namespace trackvet
