#pragma once
// The GDM 705 screen image: 128 x 64 pixels as 8 pages of 128 bytes. Byte 128 * r + c holds column
// c of the pixel lines 8 * r to 8 * r + 7, the least significant bit being the top line; a set bit
// is a drawn pixel. Written by the graphics mode and by playback, drawn by the chart view.

#include <array>
#include <cstdint>

namespace vq {

inline constexpr int kGraphicsScreenSize = 1024;
using GraphicsScreen = std::array<uint8_t, kGraphicsScreenSize>;

}  // namespace vq
