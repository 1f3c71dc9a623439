#pragma once
// What a capture program may show of each channel while the capture runs: the average plane of
// the channel's last finished block (before its first block ends: the channel's first frame,
// seeded at the start of the capture) and the name of the FF file the channel is compressing now.
//
// The compression and writer threads share the record's planes, path and name with nobody else:
// the planes of a product set are refilled by the next block's products, and the record's name
// changes at each block's first frame. So the compression thread publishes copies here, under
// this object's own lock, right after it made a block's products or named a new block, and a
// program reads copies under the same lock. Neither side ever waits for the other longer than
// one plane's copy, and a program never sees a plane that is being rewritten. The cost is one
// plane copy per block and one per read.
//
// The session owns the object (see SessionOpened::pictures); a program only reads it, from any
// thread, until RunCaptureSession returns.
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace capture {

class ChannelPictures {
public:
    // Session: one entry per channel, all empty.
    void Setup(int channels);
    // Session, start of the capture: the channel's first frame stands in for its average plane
    // until its first block ends (a channel that already has a block keeps it).
    void Seed(int channel, const uint8_t* frame, int rows, int cols);
    // Compression thread, after a block's products: a copy of the block's average plane (and of
    // its maxpixel plane when given).
    void PublishAverage(int channel, const uint8_t* avepixel, int rows, int cols, const uint8_t* maxpixel = nullptr);
    // Compression thread, at a block's first frame: the bare name of the block's FF file.
    void PublishName(int channel, const std::string& name);

    // Program: a copy of the channel's average plane (rows x cols bytes, row after row), or false
    // when the channel has none yet (or does not exist).
    bool AveragePlane(int channel, std::vector<uint8_t>* plane, int* rows, int* cols) const;
    // Program: a copy of the maxpixel plane of the channel's last finished block, or false before
    // its first block ended.
    bool MaxpixelPlane(int channel, std::vector<uint8_t>* plane, int* rows, int* cols) const;
    // Program: the name of the FF file the channel is compressing now; empty before its first
    // frame was compressed.
    std::string CurrentName(int channel) const;
    // Program: the number of blocks whose average plane was published (0: seeded or empty).
    long BlocksShown(int channel) const;

private:
    struct Entry {
        std::vector<uint8_t> plane;
        std::vector<uint8_t> maxPlane;
        int rows = 0, cols = 0;
        long blocks = 0;
        std::string name;
    };
    const Entry* Find(int channel) const;

    mutable std::mutex lock_;
    std::vector<Entry> entries_;
};

}  // namespace capture
