#pragma once
// Reassembly of the GDM 705 screen block (STX, 'Z', 1024 bytes, ETX: 1027 bytes) from the reads
// of the graphics transfer, and the screen image built from a complete block.
//
// The assembler decides how many bytes each read asks for and where they go, in the steps the
// meter's stream needs: 104 bytes to find the start (one more when the 104th is an STX that
// may begin a block), then up to 26 bytes from the start, then the rest. Any short read or a
// block that does not end in ETX drops what was gathered, and the search starts again with the
// next 104 bytes. Every write stays inside the 2100-byte buffer whatever the line sends.
//
// A plain value; one thread at a time (the reader thread of the graphics port).

#include <array>
#include <cstddef>
#include <cstdint>

#include "core/GraphicsScreen.h"

namespace vq {

inline constexpr std::size_t kScreenBlockSize = 1027;
inline constexpr std::size_t kScreenSearchRead = 104;
inline constexpr std::size_t kScreenHeadSize = 26;
inline constexpr std::size_t kScreenReceiveBuffer = 2100;
inline constexpr uint8_t kScreenBlockLetter = 'Z';

class ScreenBlockAssembler {
 public:
  enum class Phase { Search, OneMore, Head, Rest };

  // The next read: `wanted()` bytes into `target()`. Always at least 1 byte.
  std::size_t wanted() const { return wanted_; }
  uint8_t* target() { return buffer_.data() + offset_; }

  // What the read brought (only the first `wanted()` bytes count). True when a block is complete:
  // block() then holds it until the next read into target().
  bool received(std::size_t count);

  const uint8_t* block() const { return buffer_.data() + start_; }
  // Where the block begins in the bytes read since the search last started (for tests).
  std::size_t blockOffset() const { return start_; }
  Phase phase() const { return phase_; }

  // Forgets what was gathered; the next read searches again.
  void restart();

 private:
  void expect(Phase phase, std::size_t offset, std::size_t wanted);
  void afterStart(std::size_t start);

  std::array<uint8_t, kScreenReceiveBuffer> buffer_{};
  Phase phase_ = Phase::Search;
  std::size_t offset_ = 0;
  std::size_t wanted_ = kScreenSearchRead;
  std::size_t start_ = 0;
};

// The screen image of a complete block: bytes 3..1026 in order, then per page bytes 63 and 127
// exchanged, then column 127 moved one page up (page 0 to page 7), then byte 959 from block[2].
GraphicsScreen buildGraphicsScreen(const uint8_t* block);

}  // namespace vq
