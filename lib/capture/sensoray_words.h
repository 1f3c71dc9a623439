#pragma once
// The words of the programs of the Sensoray grabbers (grab2255, grab812 and grab812dec, grab817)
// for their channels in the session's lines: the session itself names no device.
#include "lib/capture/session.h"

namespace capture {

// "sensoray channel %d" in the event failures (channels from 1) and "Sensoray channel %d" in the
// skipped-frame line (channels from 0, unless the program moves skipChannelBase).
inline void UseSensorayChannelWords(SessionSettings& s) {
    s.writeEventMessage = "====> ERROR: Compressed file write event for sensoray channel %d not created \n";
    s.compressionEventMessage = "====> ERROR: Frame detection processing event for sensoray channel %d not created \n";
    s.eventChannelBase = 1;
    s.skipMessage = " ====> Compression thread not done Sensoray channel %d, skipping frame\n";
}

}  // namespace capture
