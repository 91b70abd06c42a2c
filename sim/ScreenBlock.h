#pragma once
// The GDM 705 screen block: STX, 'Z', 1024 bytes, ETX. The meter sends its 128 x 64 display in its
// own byte order; the builder lays the bytes out so that the program's rearrangement on receipt
// gives back exactly the image it was built from. Pure functions; any thread may call them.

#include <array>
#include <cstdint>
#include <string>

namespace vq {

inline constexpr size_t kScreenBytes = 1024;
inline constexpr size_t kScreenBlockBytes = 1027;

// 8 pages of 128 columns; each byte holds 8 pixel rows of one column (the program's
// graphicsScreen).
using ScreenImage = std::array<uint8_t, kScreenBytes>;

enum class ScreenPattern { Ramp, Checker, Blank, Full };

ScreenImage screenPattern(ScreenPattern pattern);
std::string buildGdm705ScreenBlock(const ScreenImage& image);

}  // namespace vq
