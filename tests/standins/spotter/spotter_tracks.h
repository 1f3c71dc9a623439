#pragma once
// The honest part of the stand-in detector: the tracks of an FF file are exactly the meteors
// that the simulated sky logged for that camera in that block's time span.
//
// Frame k of a meteor (at its logged time) falls in block frame
//   f = round((t_k - t_block) x fps_block),   kept when 0 <= f < frames per block,
// t_block being the UT of the FF name. A meteor split over two blocks gives a track in each,
// with the frames that fall in each; a part of fewer than two frames is no track.
#include <vector>

#include "platform/grabbers/sky/sky_truth_log.h"
#include "tests/standins/spotter/ff_block.h"

namespace spotter {

struct SpotterSegment {
    double frame = 0.0;       // frame within the block
    double col = 0.0, row = 0.0;
    int intensity = 0;        // integrated level of the spot
};

struct SpotterTrack {
    int camera = 0;
    int meteorNumber = 0;     // 1, 2, ... within the FF file
    double frameRate = 0.0;
    double hnr = 0.0, mle = 0.0, bin = 0.0;
    double pixelsPerFrame = 0.0;
    double rho = 0.0, phi = 0.0;  // the track's line: phi its direction from the row axis (-90 to 90
                                  // deg), rho = dcol cos phi - drow sin phi from the image centre
    std::vector<SpotterSegment> segments;
};

std::vector<SpotterTrack> TracksInBlock(const FFBlock& block, const std::vector<grabbers::sky::SkyMeteorTruth>& truth);

}  // namespace spotter
