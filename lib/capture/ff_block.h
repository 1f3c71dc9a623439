#pragma once
// One channel's FF compression record (FFcompressionState) as the capture threads use it: set
// up once, frames added one by one, products made at each block's end and the block written.
//
// The write here never ends the program: a file that cannot be written (a full disk, a folder
// gone) is reported to the writer thread, which stops the capture in order so that the night
// is still merged and archived.
#include <cstdint>
#include <memory>
#include <string>

#include "common/ff/ff_compression.h"

namespace capture {

class FFBlock {
public:
    FFBlock();
    ~FFBlock();
    FFBlock(const FFBlock&) = delete;
    FFBlock& operator=(const FFBlock&) = delete;

    // decimation: the factor written into the FF headers (1: frames at the camera's size).
    void Setup(int rows, int cols, int framesPerBlock, int camera, int interleave,
               const std::string& folder, double frameRate, int decimation = 1);
    // Adds frame number frameNumber (0, 1, 2, ... of the stream); frame 0 of a block names it.
    void Compress(const uint8_t* frame, int32_t frameNumber);
    // Turns the finished block into the four planes and takes the writer's copy of its name.
    // False when the writer still holds both product sets: the block is not made (lost).
    bool Products();
    // Writes the oldest finished block; true with its bare name in *written, false with the
    // reason when it cannot be written (a partly written file is removed).
    bool Write(std::string* written, std::string* error) const;

    std::string WriterPath() const;
    std::string WriterName() const;
    std::string Name() const;  // the block being compressed
    // Gives the block being compressed another bare name in the same folder (before it ends).
    void Rename(const std::string& name);
    int Rows() const;
    int Cols() const;
    int FramesPerBlock() const;
    uint8_t* AveragePlane();
    uint8_t* MaxpixelPlane();
    common::ff::FFcompressionState& State() { return *state_; }

private:
    std::unique_ptr<common::ff::FFcompressionState> state_;
};

}  // namespace capture
