#pragma once
// FF files for tests, written through the capture's own compression: one block of frames that
// the test draws, so that what the readers under test get is what a capture writes.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace test_support {

// The shape of the block and the values its header carries.
struct FFShape {
    int rows = 0;
    int cols = 0;
    int frames = 8;  // 8..256
    int camera = 101;
    int decimation = 1;
    int interleave = 0;
    double rate = 25.0;
};

// Draws frame n (0 .. frames - 1) into `frame`: rows * cols grey levels, row after row. The
// frame keeps what the previous call drew.
using DrawFrame = std::function<void(int n, std::vector<uint8_t>& frame)>;

// Writes the block into the folder (a path ending in '/') under the compression's own name, or
// renamed to `name` when one is given. Returns the path written; a failed compression or write
// fails the running test and returns "".
std::string WriteFF(const std::string& folder, const FFShape& shape, const DrawFrame& draw,
                    const std::string& name = "");

}  // namespace test_support
