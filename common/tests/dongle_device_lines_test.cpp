// The camera of a DonglesConfig.txt device line as the window programs read it.
#include <gtest/gtest.h>

#include "common/station/dongle_device_lines.h"

namespace {

TEST(DongleDeviceLines, TakesTheFifthPieceWithoutBlanks) {
    // The camera is the fifth comma-separated piece with its blanks removed (" 10 02 " gives
    // "1002"). Pieces after it are ignored, a fifth piece that is present but empty gives an empty
    // string, and a line of four pieces, or an empty line, gives no value.
    const struct {
        const char* line;
        std::optional<std::string> camera;
    } cases[] = {
        {"1st PC assigned device, 0, 50, 50, 1001", "1001"},
        {"2nd PC assigned device,0,50,50, 10 02 ,x", "1002"},
        {"3rd PC assigned device, -1, 50, 50, -99", "-99"},
        {"4th PC assigned device, 0, 50, 50,", ""},
        {"5th PC assigned device, 0, 50, 50", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(common::station::DeviceLineCameraText(c.line), c.camera);
    }
    EXPECT_EQ(common::station::DeviceLineKey(common::station::kDeviceLineOrdinals[2]), "3rd PC assigned device");
}

}  // namespace
