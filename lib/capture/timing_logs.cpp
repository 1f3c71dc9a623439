/*
 * Writes the two frame-timing logs of a capture. Open creates both files and writes headers with
 * the nominal block length and frame time. Frame, called for each frame of each channel, bins
 * frame-to-frame gaps and block lengths into the caller's ChannelTiming and lists each late gap or
 * long block. Because all timing state lives in ChannelTiming, one TimingLogs serves every
 * channel. Summaries prints the per-channel histogram tables and closes both files.
 */
#include "lib/capture/timing_logs.h"

#include "lib/capture/capture_log.h"

namespace capture {
namespace {

std::string Stamp(const os::UtcTime& t) {
    return Format("%04d-%02d-%02d %02d:%02d:%02d.%03d", t.year, t.month, t.day, t.hour, t.minute,
                  t.second, t.millisecond);
}

// A null file, as before Open or after Close, is skipped; each line is flushed at once, so the
// file on disk is current after every entry.
void Put(std::FILE* file, const std::string& text) {
    if (file == nullptr) return;
    WriteCrLf(file, text);
    std::fflush(file);
}

std::string CameraHeader(const std::vector<ChannelTiming>& channels, const TimingLayout& layout) {
    std::string text = "\n\n" + std::string(107, '=') + "\n";
    text += "                          Camera # =";
    for (size_t i = 0; i < channels.size(); ++i)
        text += Format((i == 0 ? layout.cameraFirst : layout.cameraNext).c_str(), channels[i].camera);
    text += "\n" + std::string(38, ' ');
    for (size_t i = 0; i < channels.size(); ++i) text += (i == 0 ? "" : "   ") + layout.dashes;
    return text + "\n";
}

// One table row: the label, then bin n of the chosen histogram for each channel. The member
// pointer lets the block and frame-to-frame tables share this code.
template <size_t M>
std::string Row(const std::string& label, const std::vector<ChannelTiming>& channels, size_t n,
                std::array<int32_t, M> ChannelTiming::*histogram, const TimingLayout& layout) {
    std::string text = label;
    for (size_t i = 0; i < channels.size(); ++i)
        text += Format((i == 0 ? layout.countFirst : layout.countNext).c_str(), (channels[i].*histogram)[n]);
    return text + "\n";
}

}  // namespace

bool TimingLogs::Open(const std::string& capturedFolder, int framesPerBlock, double frameRate,
                      std::string* failed, const std::string& nameTag) {
    std::string blockPath = capturedFolder + "CaptureTimesBlock" + nameTag + ".log";
    std::string f2fPath = capturedFolder + "CaptureTimesF2F" + nameTag + ".log";
    // "b" keeps the CrLf endings from WriteCrLf unchanged; "e" (a glibc extension) marks the file
    // close-on-exec, so child processes do not inherit it.
    block_ = std::fopen(blockPath.c_str(), "wbe");
    if (block_ == nullptr) {
        *failed = blockPath;
        return false;
    }
    f2f_ = std::fopen(f2fPath.c_str(), "wbe");
    // block_ stays open on this failure; Close or the destructor closes it.
    if (f2f_ == nullptr) {
        *failed = f2fPath;
        return false;
    }
    std::string rule(85, '=');
    // With 256 frames at 30 fps the nominal block is 8.533 sec and the frame time is 33 msec; the
    // 1e-20 keeps a zero rate from dividing by zero.
    Put(block_, Format("FF files that experienced one or more dropped frames re nominal %8.3lf sec\n",
                       framesPerBlock / (frameRate + 1e-20)) + rule + "\n");
    Put(f2f_, Format("List of frame-to-frame timings greater than 25%% off nominal of %d msec\n",
                     static_cast<int>(1000.0 / (frameRate + 1e-20))) + rule + "\n");
    return true;
}

void TimingLogs::Frame(ChannelTiming& c, int32_t k, double t, const os::UtcTime& ut) {
    const int n = c.framesPerBlock;
    // Counters up to 10 are not timed, so neither the gap from the initial previousT of 0 nor the
    // start-up frames enter the histogram.
    if (c.signal && k > 10) {
        int m = static_cast<int>((t - c.previousT) * 1000.0);
        if (m < 0) m = 0;
        // Bin 114 collects every gap of 114 msec or more.
        if (m >= 115) m = 114;
        c.f2fHistogram[static_cast<size_t>(m)] += 1;
        // At 30 fps the limit is int(41.67) = 41, so gaps of 42 msec or more are listed. The line
        // is stamped with the previous frame's UT.
        if (m > static_cast<int>(1250.0 / (c.frameRate + 1e-20)))
            Put(f2f_, Format("F2F %3d msec  Frm#%03d  ", m, (k + 1) % n) + Format(layout_.f2fCamera.c_str(), c.camera) +
                          "  " + Stamp(c.previousUT) + "\n");
    }
    // The block's last counted frame: every block length is timed, not only 256.
    if (c.signal && k > 0 && k % n == n - 1) {
        // Adding one frame time to the span from the block's first frame to its last gives the
        // block's full length. At 30 fps with n = 256 and no loss, d = 255/30 + 1/30 = 8.533,
        // which gives 256 frames and 0 dropped. With d = 8.6, int(258.5) - 256 = 2 dropped.
        double d = (t - c.blockStartT) + 1.0 / (c.frameRate + 1e-20);
        int dropped = static_cast<int>(d * c.frameRate + 0.5) - n;
        if (dropped < 0) dropped = 0;
        if (dropped >= 21) dropped = 20;
        c.blockHistogram[static_cast<size_t>(dropped)] += 1;
        if (dropped >= 1)
            Put(block_, Format("%8.3lf sec  ", d) + Format(layout_.blockCamera.c_str(), c.camera) + "  " +
                            Stamp(c.blockStartUT) + "\n");
    }
    // Updated on every frame, timed or not, so the next gap is always measured from the frame just
    // before it.
    c.previousT = t;
    c.previousUT = ut;
    // Counter 0 and each multiple of n start a block, which is the frame after the previous
    // block's last.
    if (k % n == 0) {
        c.blockStartT = t;
        c.blockStartUT = ut;
    }
}

void TimingLogs::Summaries(const std::vector<ChannelTiming>& all, const std::vector<int>& columns) {
    std::vector<ChannelTiming> channels;
    if (columns.empty()) channels = all;
    for (int c : columns) {
        ChannelTiming column;
        column.camera = 0;
        // An index outside the channels, such as -1, keeps the default record: camera 0 with zero
        // histograms.
        if (c >= 0 && c < static_cast<int>(all.size())) column = all[static_cast<size_t>(c)];
        channels.push_back(column);
    }
    std::string block = CameraHeader(channels, layout_);
    for (size_t n = 0; n < 20; ++n)
        block += Row(Format("Number of FF files with %2d dropped =", static_cast<int>(n)), channels, n,
                     &ChannelTiming::blockHistogram, layout_);
    // Twenty rows for 0 to 19 dropped, then one row for bin 20.
    block += Row("Number of FF files  >=  20 dropped =", channels, 20, &ChannelTiming::blockHistogram, layout_);
    Put(block_, block);
    std::string f2f = CameraHeader(channels, layout_);
    for (size_t n = 0; n < 114; ++n)
        f2f += Row(Format("Number frame-to-frame of %3d msec  =", static_cast<int>(n)), channels, n,
                   &ChannelTiming::f2fHistogram, layout_);
    f2f += Row("Number frame-to-frame >= 114 msec  =", channels, 114, &ChannelTiming::f2fHistogram, layout_);
    Put(f2f_, f2f);
    // Both files are closed here, so later Frame calls write nothing to the logs.
    Close();
}

void TimingLogs::Close() {
    if (block_ != nullptr) std::fclose(block_);
    if (f2f_ != nullptr) std::fclose(f2f_);
    block_ = f2f_ = nullptr;
}

}  // namespace capture
