#pragma once
// CaptureTimesBlock.log and CaptureTimesF2F.log: per-channel frame timing of a capture.
//
// The block log lists every block that lost frames against its nominal length (N frames at the
// channel's frame rate); the frame-to-frame log lists every gap more than 25% over the nominal
// frame time. Both end with per-channel histograms.
#include <array>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "base/clock.h"

namespace capture {

struct ChannelTiming {
    int camera = 0;
    bool signal = true;
    int framesPerBlock = 256;
    double frameRate = 30.0;  // the timing frame rate of the channel
    double previousT = 0.0, blockStartT = 0.0;  // performance counter, seconds
    os::UtcTime previousUT, blockStartUT;
    std::array<int32_t, 21> blockHistogram{};
    std::array<int32_t, 115> f2fHistogram{};
};

// The program's layout of the logs' lines and summary tables (the defaults are grab2255's): the
// camera in the frame-to-frame and block lines, and the summary columns, the first column's
// format and the next columns' formats of the "Camera # =" line, the dashes under each camera
// (columns three blanks apart) and the counts.
struct TimingLayout {
    std::string f2fCamera = "Cam#%06d", blockCamera = "Cam#%06d";
    std::string cameraFirst = "      %06d", cameraNext = "       %06d";
    std::string dashes = "----------";
    std::string countFirst = "     %7d", countNext = "      %7d";
};

class TimingLogs {
public:
    ~TimingLogs() { Close(); }
    void SetLayout(const TimingLayout& layout) { layout_ = layout; }
    // Opens both logs in the captured folder and writes their headers with the reference
    // channel's N and frame rate; false names the file that failed in *failed. A run that shares
    // its session folder adds its tag to the names ("CaptureTimesBlock_000309.log").
    bool Open(const std::string& capturedFolder, int framesPerBlock, double frameRate,
              std::string* failed, const std::string& nameTag = "");
    // One frame of a channel: counter = the channel's counter before this frame is counted,
    // t = performance counter (os::ClockSeconds), ut = the pass's UT.
    void Frame(ChannelTiming& c, int32_t counter, double t, const os::UtcTime& ut);
    // The histogram summaries of all channels (channels without signal show their zeros), then
    // both logs are closed. With columns given, one column each: the channel of that index, or
    // camera 0 and zeros for -1.
    void Summaries(const std::vector<ChannelTiming>& channels, const std::vector<int>& columns = {});
    void Close();

private:
    std::FILE* block_ = nullptr;
    std::FILE* f2f_ = nullptr;
    TimingLayout layout_;
};

}  // namespace capture
