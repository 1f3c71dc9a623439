#pragma once
// The live views of the viewer stand-ins: the simulated sky of one camera, drawn frame after
// frame in a window until a key.
#include <string>

namespace standin_viewers {

// Shows frames of rows x cols at the rate until a key; kExitNoBoard with a message when the
// simulated board is not asked for (ORVI_GRABBER=simulated), since no real board is driven.
int ShowLiveSky(const std::string& title, const std::string& board, int rows, int cols, double frameRate);

}  // namespace standin_viewers
