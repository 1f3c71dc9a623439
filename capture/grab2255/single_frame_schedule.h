#pragma once
// The single-frame window's schedule during the capture. Counted over the frames of channels
// with signal (handed over or skipped), on the count mod 1024: at 1000 the selected channel's
// average plane is halved into the single-frame image, at 1005 loaded, at 1010 shown, at 1015
// the name of the FF file the channel is compressing is written at (20, 10), and at 1020 the
// next channel with signal is selected (0, 1, 2, 3, 0, ...). One step per frame, so that no
// frame pays for a whole redraw.
#include <functional>

#include "lib/capture/channel_pictures.h"

namespace grab2255 {

class Windows2255;

class SingleFrameSchedule {
public:
    // signal(c): channel c has signal; channels are 0..channels-1.
    SingleFrameSchedule(int channels, std::function<bool(int)> signal) : channels_(channels), signal_(std::move(signal)) {}

    // One frame of a channel with signal: the step due at this frame, if any. Without pictures
    // or windows the count still goes on.
    void Frame(const capture::ChannelPictures* pictures, Windows2255* windows);

    int Selected() const { return selected_; }
    long FramesShown() const { return framesShown_; }

private:
    int channels_;
    std::function<bool(int)> signal_;
    long framesShown_ = 0;
    int selected_ = 0;
};

}  // namespace grab2255
