#pragma once
// What spotter needs to know of an FF file: its camera, the UT of its first frame (both from
// the name) and the block's shape and frame rate (from the header). Only the header is read.
#include <cstdint>
#include <string>

namespace spotter {

struct FFBlock {
    std::string name;        // bare name, 41 or 37 characters
    int camera = 0;
    int64_t startUnixMs = 0; // UT of the block's first frame, from the name
    int firstFrame = 0;
    int rows = 0, cols = 0;
    int framesPerBlock = 0;
    double frameRate = 0.0;
};

// Parses an FF name ("FF_cccccc_YYYYMMDD_hhmmss_mmm_fffffff.bin", or the older 37-character
// "FFccc_..." form). False with the reason in *error for anything else.
bool ParseFFName(const std::string& name, FFBlock& block, std::string* error);

// Reads the name and the header of the FF file at path. False with a message naming the file
// and what is wrong in *error.
bool ReadFFBlock(const std::string& path, FFBlock& block, std::string* error);

}  // namespace spotter
