#pragma once
// The read and write time-out rules of SerialPort as deadlines, for the backends that follow them
// with poll(). Pure functions of their arguments and the steady clock; any thread.

#include <poll.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "platform/SerialPort.h"

namespace vq::platform {

inline bool returnsAtOnce(const ReadTimeouts& t) {
  return t.interval == kMaxDword && t.totalMultiplier == 0 && t.totalConstant == 0;
}

inline bool waitsForFirstByte(const ReadTimeouts& t) {
  return t.interval == kMaxDword && t.totalMultiplier == kMaxDword && t.totalConstant > 0 &&
         t.totalConstant < kMaxDword;
}

// Multiplier × count + constant in ms, 0 for no limit; saturates instead of wrapping.
inline uint64_t totalMs(uint32_t multiplier, uint32_t constant, std::size_t count) {
  const uint64_t limit = UINT64_MAX / 2;
  uint64_t product = 0;
  if (multiplier != 0) {
    product = count > limit / multiplier ? limit : static_cast<uint64_t>(count) * multiplier;
  }
  return std::min(limit, product + constant);
}

inline std::optional<std::chrono::steady_clock::time_point> deadlineAfter(
    std::chrono::steady_clock::time_point from, uint64_t ms) {
  if (ms == 0) return std::nullopt;
  // Beyond a century a limit is no limit, and the clock arithmetic stays far from overflow.
  constexpr uint64_t kCentury = 100ull * 365 * 24 * 3600 * 1000;
  if (ms > kCentury) return std::nullopt;
  return from + std::chrono::milliseconds(ms);
}

inline int pollTimeoutMs(const std::optional<std::chrono::steady_clock::time_point>& deadline) {
  if (!deadline) return -1;
  const auto left = *deadline - std::chrono::steady_clock::now();
  if (left <= left.zero()) return 0;
  // Rounded up, so that poll never comes back before the deadline.
  const auto ms = std::chrono::ceil<std::chrono::milliseconds>(left).count();
  return static_cast<int>(std::min<long long>(ms, INT_MAX));
}

inline bool passed(const std::optional<std::chrono::steady_clock::time_point>& deadline) {
  return deadline && std::chrono::steady_clock::now() >= *deadline;
}

}  // namespace vq::platform
