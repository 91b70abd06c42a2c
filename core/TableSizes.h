#pragma once
// The fixed sizes of the measurement tables and the marks of an unused source or colour, shared by
// the tables, the sample ring and everything that indexes them. Constants only.

#include <cstdint>

namespace vq {

inline constexpr int kPortCount = 4;
inline constexpr int kGraphCount = 8;
inline constexpr int kFrameSize = 30;
inline constexpr int32_t kNoSource = 255;
inline constexpr int32_t kNoColour = 8;
inline constexpr int32_t kMinCapacity = 2000;
inline constexpr int32_t kMaxCapacity = 1000000;
inline constexpr int32_t kStartCapacity = 1600;

}  // namespace vq
