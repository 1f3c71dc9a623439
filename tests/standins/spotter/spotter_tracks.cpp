#include "tests/standins/spotter/spotter_tracks.h"

#include <cmath>

namespace spotter {

std::vector<SpotterTrack> TracksInBlock(const FFBlock& block, const std::vector<grabbers::sky::SkyMeteorTruth>& truth) {
    std::vector<SpotterTrack> tracks;
    constexpr double kSigma = 1.3;  // the sky's meteor spot, pixels
    for (const auto& m : truth) {
        if (m.camera != block.camera) continue;
        SpotterTrack t;
        t.camera = block.camera;
        t.frameRate = block.frameRate;
        for (int k = 0; k < m.frames; ++k) {
            double f = std::floor((m.UnixMsAt(k) - static_cast<double>(block.startUnixMs)) / 1000.0 * block.frameRate + 0.5);
            if (f < 0.0 || f >= block.framesPerBlock) continue;
            SpotterSegment s;
            s.frame = f;
            s.col = m.ColAt(k);
            s.row = m.RowAt(k);
            s.intensity = static_cast<int>(std::lround(m.LevelAt(k) * 2.0 * 3.14159265358979 * kSigma * kSigma));
            t.segments.push_back(s);
        }
        if (t.segments.size() < 2) continue;
        t.meteorNumber = static_cast<int>(tracks.size()) + 1;
        double dx = m.endCol - m.startCol, dy = m.endRow - m.startRow;
        double length = std::hypot(dx, dy);
        t.pixelsPerFrame = m.frames > 1 ? length / (m.frames - 1) : 0.0;
        t.hnr = m.peakLevel / 3.0;
        t.mle = static_cast<double>(t.segments.size());
        t.bin = 1.0;
        if (length > 0.0) {
            // The detector's line: phi (-90 to 90 degrees) turns from the row axis toward the
            // column axis along the track, rho is the line's distance from the image centre
            // ((rows + 1) / 2, (cols + 1) / 2): rho = dcol cos phi - drow sin phi for each point.
            constexpr double kPi = 3.14159265358979;
            const double phi = dy != 0.0 ? std::atan(dx / dy) : kPi / 2.0;
            t.phi = phi * 180.0 / kPi;
            t.rho = (m.startCol - (block.cols + 1) / 2.0) * std::cos(phi) -
                    (m.startRow - (block.rows + 1) / 2.0) * std::sin(phi);
        }
        tracks.push_back(t);
    }
    return tracks;
}

}  // namespace spotter
