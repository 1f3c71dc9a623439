#pragma once
// The maxpixel plane of a just-detected FF file, for the latest-detections window.
//
// The file is checked without renaming it (an unreadable file may still be wanted by the archive
// and by the operator) and its plane is read into a buffer kept from call to call, so that a
// detection costs one read of one plane rather than a fresh work record of four.
#include <cstdint>
#include <string>
#include <vector>

namespace grab2255 {

class LatestDetection {
public:
    // Reads the maxpixel plane of the FF file at path when the file is sound and of the given
    // frame size; false: nothing to show.
    bool Read(const std::string& path, int rows, int cols);
    const uint8_t* Maxpixel() const { return maxpixel_.data(); }

private:
    std::vector<uint8_t> maxpixel_;
};

}  // namespace grab2255
