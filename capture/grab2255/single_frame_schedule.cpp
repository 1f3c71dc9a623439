/*
 * Spreads the single-frame window's redraw over separate frames by acting on framesShown_ mod
 * 1024.
 */
#include "capture/grab2255/single_frame_schedule.h"

#include "capture/grab2255/windows_2255.h"

namespace grab2255 {

void SingleFrameSchedule::Frame(const capture::ChannelPictures* pictures, Windows2255* windows) {
    // The count before the increment is used, so the first call is step 0.
    const long step = framesShown_++ % 1024;
    if (step == 1020) {
        // The channels after the selected one are tried in turn, with the selected one last.
        // Example: 4 channels, selected 2, channel 3 without signal: 3 is refused, 0 is chosen.
        // With no signal anywhere the selection stays.
        for (int i = 1; i <= channels_; ++i) {
            int next = (selected_ + i) % channels_;
            if (signal_(next)) {
                selected_ = next;
                break;
            }
        }
        return;
    }
    // Step 1020 returns before this check, so the channel selection keeps turning even without
    // windows or pictures.
    if (windows == nullptr || pictures == nullptr) return;
    if (step == 1000) {
        windows->HalveSingle(*pictures, selected_);
    } else if (step == 1005) {
        windows->LoadSingle();
    } else if (step == 1010) {
        windows->ShowLoadedSingle();
    } else if (step == 1015) {
        windows->SingleText(20, 10, pictures->CurrentName(selected_));
    }
}

}  // namespace grab2255
