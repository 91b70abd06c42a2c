#pragma once
// What a simulated meter sends for its n-th frame: the reading it shows (waveform, ranging,
// overload, logic levels, AC/DC swaps) and the bytes that go on the line for it (the frame with
// garbage, shifted or split as configured). Pure: frame n always gives the same bytes, so tests
// can predict the stream. Any thread may call it on its own copy.

#include <cstdint>
#include <string>

#include "sim/DisplayReading.h"
#include "sim/SimOptions.h"

namespace vq {

struct Transmission {
  std::string bytes;
  size_t splitAt = 0;  // > 0: bytes before this go first, the rest after pauseMs
  int pauseMs = 0;
};

class FrameSource {
 public:
  explicit FrameSource(SimOptions options);

  const SimOptions& options() const { return options_; }

  // Frame numbers count from 1.
  DisplayReading readingAt(uint64_t n) const;
  std::string frameAt(uint64_t n) const;
  Transmission transmissionAt(uint64_t n) const;

 private:
  SimOptions options_;
};

}  // namespace vq
