#pragma once
// The calls a capture program makes on a Sensoray 812 board (eight video channels), as one
// interface. Only the simulated board (s812_sim.h) implements it: no Linux driver for the 812
// exists, so real boards are not driven (s812_choice.h says so to the program).
//
// The calls keep the vendor kit's names, arguments and order; each returns 0 on success and any
// other value is the kit's error code. Boards are numbered from 0, channels 0..7.
//
// Frames reach the program through a callback that the kit calls, for every frame of a channel,
// on a thread of its own. In colour space 0 the buffer holds two bytes per pixel with the luma
// in the even-offset bytes: length / 2 luma bytes, row after row.
#include <cstdint>
#include <functional>

namespace grabbers::s812 {

constexpr int kChannels = 8;

// S812_SetLevel / S812_GetLevel items.
constexpr int32_t kLevelContrast = 1;
constexpr int32_t kLevelBrightness = 2;
constexpr int32_t kLevelSaturation = 4;
constexpr int32_t kLevelHue = 8;

// Video system 1 is PAL, every other value NTSC.
constexpr int32_t kVideoSystemPal = 1;

// The frame size of a video system and resolution mode (columns x rows):
//   NTSC: 0 720x480, 1 352x240, 3 640x480, 4 704x480
//   PAL:  0 720x576, 2 352x288, 3 640x480, 5 704x576
// False for a mode the system does not have.
bool S812FrameSize(int32_t videoSystem, int32_t mode, int* cols, int* rows);

// The frame callback: (buffer, length in bytes, board, channel); returns 0.
using S812VideoCallback = std::function<int32_t(const uint8_t* buffer, int32_t length, int32_t board, int32_t channel)>;
// The audio callback the programs never register (always null).
using S812AudioCallback = void*;

class S812Sdk {
public:
    virtual ~S812Sdk() = default;
    virtual int32_t S812_GetNumDevices(int32_t& count) = 0;
    virtual int32_t S812_OpenBoard(int32_t board) = 0;
    virtual int32_t S812_SetVidSys(int32_t videoSystem, int32_t board, int32_t channel) = 0;
    virtual int32_t S812_SetVidSize(int32_t mode, int32_t board, int32_t channel) = 0;
    virtual int32_t S812_SetLevel(int32_t item, int32_t value, int32_t board, int32_t channel) = 0;
    virtual int32_t S812_GetLevel(int32_t item, int32_t& value, int32_t board, int32_t channel) = 0;
    virtual int32_t S812_SetColorSpace(int32_t space, int32_t board, int32_t channel) = 0;
    // present non-zero: the channel has a video signal; the second word is the kit's own.
    virtual int32_t S812_GetVidStatus(int32_t& present, int32_t& second, int32_t board, int32_t channel) = 0;
    virtual int32_t S812_RegisterCallback(S812VideoCallback video, S812AudioCallback audio, int32_t board,
                                          int32_t channel) = 0;
    virtual int32_t S812_StartCallback(int32_t board, int32_t channel) = 0;
    virtual int32_t S812_StopStream(int32_t board, int32_t channel) = 0;
    virtual int32_t S812_CloseBoard(int32_t board) = 0;
};

}  // namespace grabbers::s812
